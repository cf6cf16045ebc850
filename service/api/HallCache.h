#pragma once

// The task hall's answers, kept per price filter until the next task is published. Every client
// reloads the hall every minute while tasks are published rarely, so most ListTasks requests
// are answered from here, every connection sending the same bytes. Publishing bumps the
// generation after its transaction commits and an answer is stored under the generation read
// before its query, so a stored answer is never older than its generation says. Where other
// processes write the database too, the database's own hall version (Observe) moves the
// generation on as well.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace korvana::service {

class HallCache {
 public:
  // Keeps at most maxBytes of answers and their filters together.
  HallCache(bool enabled, std::size_t maxBytes) : enabled_(enabled), maxBytes_(maxBytes) {}

  std::uint64_t Generation() const;
  // Null when there is no answer of this generation for the filter.
  std::shared_ptr<const std::string> Find(const std::string& price, std::uint64_t generation) const;
  void Store(const std::string& price, std::uint64_t generation,
             std::shared_ptr<const std::string> answer);
  // After a task was published.
  void Invalidate();
  // The hall's version in a database that other processes write too, read before the hall is
  // answered: a version newer than any seen before invalidates, so that a task published
  // through another process shows on this one's next hall answer.
  void Observe(std::int64_t storeVersion);

  std::size_t Bytes() const;

 private:
  struct Entry {
    std::uint64_t generation;
    std::shared_ptr<const std::string> answer;
  };

  // Price filters are typed by members: a flood of different ones must not grow the memory,
  // nor the map's own overhead.
  static constexpr std::size_t kMaxEntries = 256;

  static std::size_t CostOf(const std::string& price, const std::string& answer);
  // Drops entries until `needed` more bytes fit; the unfiltered hall, which nearly every request
  // asks for, goes last.
  void MakeRoom(std::size_t needed);

  const bool enabled_;
  const std::size_t maxBytes_;
  mutable std::shared_mutex lock_;
  std::uint64_t generation_ = 0;
  std::int64_t storeVersion_ = -1;
  std::size_t bytes_ = 0;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace korvana::service
