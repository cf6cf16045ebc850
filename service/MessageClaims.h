#pragma once

// Which members have chat messages on their way to a poller. A poll's messages stay undelivered
// in the database until the poller's TCP acknowledged them; meanwhile the member's other polls
// get nothing, so no message goes out twice while nothing fails.

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace korvana::service {

class MessageClaims {
 public:
  // False when another poll of this member holds the claim.
  bool TryClaim(std::int64_t member);
  void Release(std::int64_t member);

 private:
  std::mutex lock_;
  std::unordered_set<std::int64_t> claimed_;
};

}  // namespace korvana::service
