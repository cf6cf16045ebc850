#pragma once

// Published tasks. Each task's comma-separated price list is also kept split into single prices,
// so filtering by a price is an index look-up rather than a scan of every task.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/Database.h"
#include "service/StoredRecords.h"

namespace korvana::service {

class TaskStore {
 public:
  explicit TaskStore(Database& database) : database_(database) {}

  std::int64_t Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                       std::time_t now);
  // The newest tasks, newest first; with a price, only the tasks whose price list holds exactly
  // that price.
  std::vector<StoredTask> List(std::string_view price, int newest);
  std::optional<StoredTask> Find(std::int64_t id);

  // The single prices of a price list: split at ASCII and full-width commas, spaces around each
  // trimmed, empty ones dropped.
  static std::vector<std::string> SplitPrices(std::string_view price);

 private:
  Database& database_;
};

}  // namespace korvana::service
