#pragma once

// Every chat message of the soak, by pair of members: what was sent, what arrived, how often.
// Each message carries its sender, receiver and number in its text, so an arrival says exactly
// which message it is.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "net/Records.h"

namespace korvana::soak {

class ChatLedger {
 public:
  // The text of message number `number` from member `from` to member `to`. It holds every
  // character the form escaping replaces, a plus sign, a line break and Chinese text, so
  // that any damage on the way shows as a garbled arrival.
  static std::u16string Text(int from, int to, int number);

  void RegisterMember(int member, const std::u16string& id);
  // Called before the message goes out, since it may arrive before its sender hears back.
  void Sending(int from, int to, int number);
  // The service did not answer 200. Such a message may still have been stored; if it arrives
  // it is counted apart, neither lost nor a stray.
  void Refused(int from, int to, int number);
  void Received(int receiver, const ChatMessageRecord& message);

  // Accepted messages that have not arrived yet.
  std::size_t Outstanding() const;
  bool AllDeliveredOnce() const;
  void Print(std::ostream& out) const;

 private:
  struct Pair {
    std::set<int> sent, refused, arrived;
    std::size_t duplicates = 0;
  };

  Pair& PairOf(int from, int to) { return pairs_[{from, to}]; }
  std::size_t Lost() const;
  std::size_t Duplicates() const;
  std::size_t ArrivedAfterRefusal() const;

  mutable std::mutex lock_;
  std::map<std::pair<int, int>, Pair> pairs_;
  std::map<int, std::u16string> ids_;
  std::size_t garbled_ = 0;
};

}  // namespace korvana::soak
