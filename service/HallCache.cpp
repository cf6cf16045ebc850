/*
 * Keeps finished hall answers by price filter, each tied to the generation its caller read before
 * querying. A caller takes Generation, tries Find, and on a miss runs the query and passes the
 * same number to Store. Readers share the lock; Store and Invalidate hold it alone.
 */
#include "service/HallCache.h"

#include <mutex>

namespace korvana::service {

std::uint64_t HallCache::Generation() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return generation_;
}

std::optional<std::string> HallCache::Find(const std::string& price,
                                           std::uint64_t generation) const {
  if (!enabled_) return std::nullopt;
  std::shared_lock<std::shared_mutex> guard(lock_);
  const auto found = entries_.find(price);
  // The caller's number must match both the entry and the present generation, or the answer counts
  // as a miss.
  if (found == entries_.end() || found->second.generation != generation ||
      generation != generation_) {
    return std::nullopt;
  }
  return found->second.answer;
}

void HallCache::Store(const std::string& price, std::uint64_t generation, std::string answer) {
  if (!enabled_) return;
  std::unique_lock<std::shared_mutex> guard(lock_);
  if (generation != generation_) return;  // published meanwhile: already out of date
  // With 256 filters kept, a new one empties the map first; replacing a kept filter does not.
  if (entries_.size() >= kMaxEntries && entries_.count(price) == 0) entries_.clear();
  entries_[price] = Entry{generation, std::move(answer)};
}

void HallCache::Invalidate() {
  std::unique_lock<std::shared_mutex> guard(lock_);
  ++generation_;
  entries_.clear();
}

}  // namespace korvana::service
