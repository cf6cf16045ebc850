#pragma once

// The tasks each member took into the own task management, with their progress.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "service/store/StoredRecords.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service {

class TaskItemStore {
 public:
  explicit TaskItemStore(Database& database) : database_(database) {}

  // A new item of the member copying the task's price and note, status 0; nothing when the
  // task does not exist.
  std::optional<std::int64_t> Add(std::int64_t memberId, std::int64_t taskId, std::time_t now);
  // Shows `visit` the member's items created in [from, to), newest first, until it answers
  // false.
  void VisitList(std::int64_t memberId, std::time_t from, std::time_t to,
                 const std::function<bool(const StoredTaskItem&)>& visit);
  // The member who owns the item; nothing when there is no such item.
  std::optional<std::int64_t> OwnerOf(std::int64_t itemId);
  void Edit(std::int64_t itemId, std::string_view price, std::string_view note);
  void SetStatus(std::int64_t itemId, int status);
  void Remove(std::int64_t itemId);

 private:
  Database& database_;
};

}  // namespace korvana::service
