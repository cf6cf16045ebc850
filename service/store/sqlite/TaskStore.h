#pragma once

#include <unordered_map>

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class TaskStore final : public service::TaskStore {
 public:
  explicit TaskStore(Database& database) : database_(database) {}

  std::int64_t Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                       std::time_t now) override;
  // The hall is read straight from the rows, without a copy of them.
  void VisitList(std::string_view price, int newest,
                 const std::function<bool(const ListedTask&)>& visit) override;
  std::optional<StoredTask> Find(std::int64_t id) override;
  // One process writes an SQLite file: its own publishes are all there is to know of.
  std::optional<std::int64_t> HallVersion() override { return std::nullopt; }

  // The hall's queries, newest first, at most ?2 tasks: every task, read from the one index
  // that holds all it answers; or the tasks whose price list holds the price ?1.
  static constexpr const char* kHallSql =
      "SELECT id, created_at, note, price, owner_id FROM tasks "
      "ORDER BY created_at DESC, id DESC LIMIT ?2";
  static constexpr const char* kHallByPriceSql =
      "SELECT t.id, t.created_at, t.note, t.price, t.owner_id "
      "FROM task_prices p JOIN tasks t ON t.id = p.task_id "
      "WHERE p.price = ?1 ORDER BY t.created_at DESC, t.id DESC LIMIT ?2";

 private:
  // The publisher's fields, looked up on first sight and kept in `known`.
  const StoredMember& OwnerOf(std::int64_t ownerId,
                              std::unordered_map<std::int64_t, StoredMember>& known);

  Database& database_;
};

}  // namespace korvana::service::sqlite
