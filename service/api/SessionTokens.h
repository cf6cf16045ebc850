#pragma once

// Session tokens: 256 random bits written as 64 lower-case hex digits. The database keeps only
// a digest of each token, so a copy of the database lets nobody act as a member.

#include <string>
#include <string_view>

namespace korvana::service {

class SessionTokens {
 public:
  static std::string Create();
  // 32 bytes (BLAKE2b) of the token as sent.
  static std::string Digest(std::string_view token);
};

}  // namespace korvana::service
