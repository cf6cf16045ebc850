/*
 * Keeps a bounded table from token digest to member under a reader-writer lock: look-ups share it,
 * changes hold it alone. Forget and Hearing advance a generation number, and Remember drops a
 * confirmation that carries an older one. A new cache stores and finds nothing until
 * Hearing(true).
 */
#include "service/api/SessionCache.h"

#include <algorithm>
#include <cstring>

namespace korvana::service {

std::size_t SessionCache::DigestHash::operator()(std::string_view digest) const {
  std::size_t hash = 0;
  std::memcpy(&hash, digest.data(), std::min(sizeof hash, digest.size()));
  return hash;
}

std::optional<std::int64_t> SessionCache::Find(const std::string& tokenDigest,
                                               std::time_t now) const {
  std::shared_lock guard(lock_);
  if (!hearing_) return std::nullopt;
  const auto found = entries_.find(tokenDigest);
  // An expired entry counts as absent but stays in the table, since a shared lock permits no
  // erasing.
  if (found == entries_.end() || now >= found->second.until) return std::nullopt;
  return found->second.member;
}

std::uint64_t SessionCache::Generation() const {
  std::shared_lock guard(lock_);
  return generation_;
}

void SessionCache::Remember(const std::string& tokenDigest, std::int64_t member, std::time_t until,
                            std::uint64_t generation) {
  std::unique_lock guard(lock_);
  if (!hearing_ || generation != generation_ || capacity_ == 0) return;
  const auto found = entries_.find(tokenDigest);
  if (found != entries_.end()) {
    found->second = {member, until};
    return;
  }
  // Full: one entry goes, whichever the table holds first; its session is looked up again.
  if (entries_.size() >= capacity_) entries_.erase(entries_.begin());
  entries_.emplace(tokenDigest, Entry{member, until});
}

void SessionCache::Forget(std::string_view tokenDigest) {
  std::unique_lock guard(lock_);
  // Advanced even when the digest is not in the table, because a look-up of that session may still
  // be under way.
  ++generation_;
  const auto found = entries_.find(tokenDigest);
  if (found != entries_.end()) entries_.erase(found);
}

void SessionCache::Hearing(bool hearing) {
  std::unique_lock guard(lock_);
  ++generation_;
  hearing_ = hearing;
  entries_.clear();
}

}  // namespace korvana::service
