#pragma once

// Which members have chat messages on their way to a poller. A poll's messages stay undelivered
// in the database until the poller's TCP acknowledged them; meanwhile the member's other polls
// get nothing, so no message goes out twice while nothing fails.
//
// Messages that arrived but could not be marked delivered (the database refused or stayed busy)
// leave the mark owed here, and the member's next poll makes it before it reads anything: they
// are not handed out a second time. What is owed lives as long as the service.

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace korvana::service {

class MessageClaims {
 public:
  // False when another poll of this member holds the claim.
  bool TryClaim(std::int64_t member);
  void Release(std::int64_t member);

  // The messages up to lastId reached the member but are not marked delivered yet.
  void Owe(std::int64_t member, std::int64_t lastId);
  std::optional<std::int64_t> Owed(std::int64_t member);
  void Settle(std::int64_t member);

 private:
  std::mutex lock_;
  std::unordered_set<std::int64_t> claimed_;
  std::unordered_map<std::int64_t, std::int64_t> owed_;
};

}  // namespace korvana::service
