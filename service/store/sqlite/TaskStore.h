#pragma once

// Published tasks. Each task's comma-separated price list is also kept split into single prices,
// so filtering by a price is an index look-up rather than a scan of every task.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "service/store/StoredRecords.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service {

class TaskStore {
 public:
  explicit TaskStore(Database& database) : database_(database) {}

  std::int64_t Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                       std::time_t now);
  // Shows `visit` the newest tasks, newest first, at most `newest` of them and until `visit`
  // answers false; with a price, only the tasks whose price list holds exactly that price. The
  // hall is read straight from the rows, without a copy of them.
  void VisitList(std::string_view price, int newest,
                 const std::function<bool(const ListedTask&)>& visit);
  std::optional<StoredTask> Find(std::int64_t id);

  // The hall's queries, newest first, at most ?2 tasks: every task, read from the one index
  // that holds all it answers; or the tasks whose price list holds the price ?1.
  static constexpr const char* kHallSql =
      "SELECT id, created_at, note, price, owner_id FROM tasks "
      "ORDER BY created_at DESC, id DESC LIMIT ?2";
  static constexpr const char* kHallByPriceSql =
      "SELECT t.id, t.created_at, t.note, t.price, t.owner_id "
      "FROM task_prices p JOIN tasks t ON t.id = p.task_id "
      "WHERE p.price = ?1 ORDER BY t.created_at DESC, t.id DESC LIMIT ?2";

  // The single prices of a price list: split at ASCII and full-width commas, spaces around each
  // trimmed, empty ones dropped.
  static std::vector<std::string> SplitPrices(std::string_view price);

 private:
  // The publisher's fields, looked up on first sight and kept in `known`.
  const StoredMember& OwnerOf(std::int64_t ownerId,
                              std::unordered_map<std::int64_t, StoredMember>& known);

  Database& database_;
};

}  // namespace korvana::service
