/*
 * Declares the SQLite side of the service's task item interface; the store keeps no state but a
 * reference to the Database, which must outlive it.
 */
#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class TaskItemStore final : public service::TaskItemStore {
 public:
  explicit TaskItemStore(Database& database) : database_(database) {}

  // Gives the new item's id, or nullopt when the task does not exist.
  std::optional<std::int64_t> Add(std::int64_t memberId, std::int64_t taskId,
                                  std::time_t now) override;
  // Calls visit newest first until it returns false.
  void VisitList(std::int64_t memberId, std::time_t from, std::time_t to,
                 const std::function<bool(const StoredTaskItem&)>& visit) override;
  std::optional<std::int64_t> OwnerOf(std::int64_t itemId) override;
  void Edit(std::int64_t itemId, std::string_view price, std::string_view note) override;
  void SetStatus(std::int64_t itemId, int status) override;
  void Remove(std::int64_t itemId) override;

 private:
  Database& database_;
};

}  // namespace korvana::service::sqlite
