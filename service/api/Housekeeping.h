#pragma once

// What keeps the database from growing without end, done now and then by the first request
// that comes when it is due: delivered chat messages older than their retention are deleted,
// the quota counts of windows that ended are forgotten, and the log-in throttle's records are
// pruned.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <limits>

#include "service/api/LoginThrottle.h"
#include "service/store/Store.h"

namespace korvana::service {

class Housekeeping {
 public:
  Housekeeping(std::int64_t chatRetentionSeconds, const LoginThrottle& throttle)
      : chatRetentionSeconds_(chatRetentionSeconds), throttle_(throttle) {}

  // True for the one caller that is to do the work now.
  bool Due(std::time_t now);
  void Run(StoreConnection& store, std::time_t now);

  static constexpr std::time_t kPeriodSeconds = 60 * 60;
  // Deleted in one run at most, so that a long backlog does not hold the database's write lock
  // for long; a run that reaches it is followed by another at the next request.
  static constexpr int kMessagesPerRun = 10000;

 private:
  const std::int64_t chatRetentionSeconds_;
  const LoginThrottle& throttle_;
  std::atomic<std::time_t> next_{std::numeric_limits<std::time_t>::min()};
};

}  // namespace korvana::service
