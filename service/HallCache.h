#pragma once

// The task hall's answers, kept per price filter until the next task is published. Every client
// reloads the hall every minute while tasks are published rarely, so most ListTasks requests
// are answered from here. Publishing bumps the generation after its transaction commits and an
// answer is stored under the generation read before its query, so a stored answer is never
// older than its generation says. Valid while this process is the only writer of the database.

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace korvana::service {

class HallCache {
 public:
  explicit HallCache(bool enabled) : enabled_(enabled) {}

  std::uint64_t Generation() const;
  std::optional<std::string> Find(const std::string& price, std::uint64_t generation) const;
  void Store(const std::string& price, std::uint64_t generation, std::string answer);
  // After a task was published.
  void Invalidate();

 private:
  struct Entry {
    std::uint64_t generation;
    std::string answer;
  };

  // Price filters are typed by members; a flood of different ones must not grow the memory.
  static constexpr std::size_t kMaxEntries = 256;

  const bool enabled_;
  mutable std::shared_mutex lock_;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace korvana::service
