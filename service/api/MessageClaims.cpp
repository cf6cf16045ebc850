/*
 * Keeps two records per member under one mutex: the claim of a running poll, and the highest id
 * still to be marked delivered. Neither touches the other, so Release leaves a debt standing until
 * Settle.
 */
#include "service/api/MessageClaims.h"

#include <algorithm>

namespace korvana::service {

bool MessageClaims::TryClaim(std::int64_t member) {
  std::lock_guard<std::mutex> guard(lock_);
  return claimed_.insert(member).second;
}

void MessageClaims::Release(std::int64_t member) {
  std::lock_guard<std::mutex> guard(lock_);
  claimed_.erase(member);
}

void MessageClaims::Owe(std::int64_t member, std::int64_t lastId) {
  std::lock_guard<std::mutex> guard(lock_);
  // A new entry starts at 0; owing 7 and then 5 leaves 7.
  std::int64_t& owed = owed_[member];
  owed = std::max(owed, lastId);
}

std::optional<std::int64_t> MessageClaims::Owed(std::int64_t member) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = owed_.find(member);
  if (found == owed_.end()) return std::nullopt;
  return found->second;
}

void MessageClaims::Settle(std::int64_t member) {
  std::lock_guard<std::mutex> guard(lock_);
  owed_.erase(member);
}

}  // namespace korvana::service
