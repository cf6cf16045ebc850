#pragma once

// Session tokens of two demo members for the service's fuzz targets. A token is random, so the
// fuzzer could never guess one: requests carry a marker instead ("{token}" for 13800138001,
// "{token2}" for 13912345678, who can chat with each other) and the target puts the token in.
// The targets start the service afresh now and then (Due), so what the fuzzer stored does not
// pile up from one input to the next, and then log both members in again (LogInAll).

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"

namespace korvana::fuzz {

class DemoLogins {
 public:
  // logIn: the answer body of a log-in with this account and the demo password.
  using LogIn = std::function<std::string(std::string_view account)>;

  // True once every kInputsPerService calls, the first call included.
  bool Due() { return inputs_++ % kInputsPerService == 0; }

  void LogInAll(const LogIn& logIn) {
    for (Member& member : members_) member.token = TokenIn(logIn(member.account));
  }

  std::string WithTokens(std::string text) const {
    for (const Member& member : members_) {
      for (std::size_t at = text.find(member.marker); at != std::string::npos;
           at = text.find(member.marker, at + member.token.size())) {
        text.replace(at, member.marker.size(), member.token);
      }
    }
    return text;
  }

 private:
  static constexpr int kInputsPerService = 256;

  struct Member {
    std::string_view marker;
    std::string_view account;
    std::string token;
  };

  static std::string TokenIn(std::string_view answer) {
    constexpr std::string_view kOpen = "<View_Token>";
    const std::size_t start = answer.find(kOpen);
    const std::size_t end = answer.find("</View_Token>");
    Check(start != std::string_view::npos && end != std::string_view::npos && end > start,
          "a demo member can log in");
    return std::string(answer.substr(start + kOpen.size(), end - start - kOpen.size()));
  }

  std::array<Member, 2> members_{{{"{token}", "13800138001", {}}, {"{token2}", "13912345678", {}}}};
  long long inputs_ = 0;
};

}  // namespace korvana::fuzz
