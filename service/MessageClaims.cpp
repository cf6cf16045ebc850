/*
 * Tests and takes a claim in one step: insert, under the mutex, reports whether the id was new.
 */
#include "service/MessageClaims.h"

namespace korvana::service {

bool MessageClaims::TryClaim(std::int64_t member) {
  std::lock_guard<std::mutex> guard(lock_);
  return claimed_.insert(member).second;
}

void MessageClaims::Release(std::int64_t member) {
  std::lock_guard<std::mutex> guard(lock_);
  claimed_.erase(member);
}

}  // namespace korvana::service
