/*
 * Keeps finished answers in a map under one reader-writer lock, with a byte total that changes
 * together with it. A caller takes the generation first, looks its filter up under that number
 * and, on a miss, stores its result under the same number. A bump in between turns that store into
 * a no-op.
 */
#include "service/api/HallCache.h"

#include <mutex>

namespace korvana::service {

std::uint64_t HallCache::Generation() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return generation_;
}

std::shared_ptr<const std::string> HallCache::Find(const std::string& price,
                                                   std::uint64_t generation) const {
  if (!enabled_) return nullptr;
  std::shared_lock<std::shared_mutex> guard(lock_);
  const auto found = entries_.find(price);
  // A caller that read generation 4 misses once the cache is at 5, even if an answer of 5 is
  // already there.
  if (found == entries_.end() || found->second.generation != generation ||
      generation != generation_) {
    return nullptr;
  }
  return found->second.answer;
}

void HallCache::Store(const std::string& price, std::uint64_t generation,
                      std::shared_ptr<const std::string> answer) {
  if (!enabled_ || !answer) return;
  const std::size_t cost = CostOf(price, *answer);
  // Turned away before anything is evicted: emptying the whole cache could not make room for it.
  if (cost > maxBytes_) return;
  std::unique_lock<std::shared_mutex> guard(lock_);
  if (generation != generation_) return;  // published meanwhile: already out of date
  // The old entry and its cost go first, so a replacement is not counted twice; emplace would also
  // leave an existing key unchanged.
  const auto old = entries_.find(price);
  if (old != entries_.end()) {
    bytes_ -= CostOf(price, *old->second.answer);
    entries_.erase(old);
  }
  MakeRoom(cost);
  entries_.emplace(price, Entry{generation, std::move(answer)});
  bytes_ += cost;
}

void HallCache::Invalidate() {
  std::unique_lock<std::shared_mutex> guard(lock_);
  ++generation_;
  entries_.clear();
  bytes_ = 0;
}

void HallCache::Observe(std::int64_t storeVersion) {
  {
    std::shared_lock<std::shared_mutex> guard(lock_);
    if (storeVersion <= storeVersion_) return;
  }
  std::unique_lock<std::shared_mutex> guard(lock_);
  // Checked again because another thread may have recorded this version between the two locks; a
  // second bump would discard fresh answers for nothing.
  if (storeVersion <= storeVersion_) return;
  storeVersion_ = storeVersion;
  ++generation_;
  entries_.clear();
  bytes_ = 0;
}

std::size_t HallCache::Bytes() const {
  std::shared_lock<std::shared_mutex> guard(lock_);
  return bytes_;
}

std::size_t HallCache::CostOf(const std::string& price, const std::string& answer) {
  return price.size() + answer.size();
}

// Needs the exclusive lock held. With a limit of 1000, 900 bytes held and 300 needed, entries go
// in map order, not by age, until at most 700 remain.
void HallCache::MakeRoom(std::size_t needed) {
  for (auto it = entries_.begin();
       it != entries_.end() && (bytes_ + needed > maxBytes_ || entries_.size() >= kMaxEntries);) {
    if (it->first.empty()) {
      ++it;
      continue;
    }
    bytes_ -= CostOf(it->first, *it->second.answer);
    it = entries_.erase(it);
  }
  const auto unfiltered = entries_.find(std::string());
  if (unfiltered != entries_.end() &&
      (bytes_ + needed > maxBytes_ || entries_.size() >= kMaxEntries)) {
    bytes_ -= CostOf(unfiltered->first, *unfiltered->second.answer);
    entries_.erase(unfiltered);
  }
}

}  // namespace korvana::service
