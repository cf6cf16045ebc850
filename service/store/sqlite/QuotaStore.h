#pragma once

// How many creating requests each member (or address) made in the current clock window, per
// kind of request. The counts live in the database, so that they hold across a restart and are
// shared by every connection that writes it.

#include <cstdint>
#include <ctime>
#include <string_view>

#include "service/store/sqlite/Database.h"

namespace korvana::service {

struct Quota {
  static constexpr std::int64_t kMinute = 60;
  static constexpr std::int64_t kHour = 60 * kMinute;
  static constexpr std::int64_t kDay = 24 * kHour;

  std::string_view kind;       // what is counted, e.g. "task"
  std::int64_t windowSeconds;  // windows are counted from the epoch: a clock minute, hour, day
  int limit;                   // requests allowed in one window
};

class QuotaStore {
 public:
  explicit QuotaStore(Database& database) : database_(database) {}

  // Counts one request of `subject` against the quota; false, and nothing counted, when the
  // window's count has reached the limit.
  bool Take(const Quota& quota, std::string_view subject, std::time_t now);
  // Forgets the counts of windows that ended by `now`.
  void Prune(std::time_t now);

 private:
  Database& database_;
};

}  // namespace korvana::service
