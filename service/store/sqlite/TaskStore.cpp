/*
 * Publishes tasks and reads them back, singly or as the hall's list. Publish writes the task and
 * one task_prices row per distinct price in its list, and VisitList uses those rows to filter by
 * price. The list hands rows to a visitor as it steps, with owners cached for that one call, while
 * Find joins the owner in and returns a copy.
 */
#include "service/store/sqlite/TaskStore.h"

#include <algorithm>

#include "service/store/sqlite/Statement.h"
#include "service/store/sqlite/WriteTransaction.h"

namespace korvana::service::sqlite {
namespace {

// Reads by position, so the column order must match the SELECT in Find.
StoredTask ReadTask(const Statement& row) {
  StoredTask task;
  task.id = row.Integer(0);
  task.createdAt = static_cast<std::time_t>(row.Integer(1));
  task.note = row.Text(2);
  task.price = row.Text(3);
  task.ownerId = row.Integer(4);
  task.ownerUsername = row.Text(5);
  task.ownerQq = row.Text(6);
  task.ownerChatEnabled = row.Integer(7) != 0;
  return task;
}

}  // namespace

std::int64_t TaskStore::Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                                std::time_t now) {
  // The task and its price rows appear together or not at all; a task without them would be
  // missing from the filtered hall.
  WriteTransaction transaction(database_);
  Statement insert(database_,
                   "INSERT INTO tasks (owner_id, price, note, created_at) VALUES (?1, ?2, ?3, ?4)");
  insert.Bind(1, ownerId).Bind(2, price).Bind(3, note).Bind(4, std::int64_t{now}).Run();
  const std::int64_t id = database_.LastInsertId();
  for (const std::string& one : SplitPrices(price)) {
    // A price that occurs twice in the list would break the primary key (price, task_id); OR
    // IGNORE skips the repeat. The statement's scope is one turn of the loop, so it is reset
    // before the next price.
    Statement indexPrice(database_,
                         "INSERT OR IGNORE INTO task_prices (price, task_id) VALUES (?1, ?2)");
    indexPrice.Bind(1, one).Bind(2, id).Run();
  }
  transaction.Commit();
  return id;
}

void TaskStore::VisitList(std::string_view price, int newest,
                          const std::function<bool(const ListedTask&)>& visit) {
  Statement select(database_, price.empty() ? kHallSql : kHallByPriceSql);
  if (!price.empty()) select.Bind(1, price);
  // The limit is ?2 in both queries, so this bind serves either one; the query for the whole hall
  // has no ?1.
  select.Bind(2, std::int64_t{newest});
  // The owners are looked up once each rather than joined to every row: a hall has many tasks
  // from few publishers. They are looked up while the list's statement is still running, so
  // both read the same state of the database in one read transaction.
  std::unordered_map<std::int64_t, StoredMember> owners;
  while (select.Step()) {
    ListedTask task;
    task.id = select.Integer(0);
    task.createdAt = static_cast<std::time_t>(select.Integer(1));
    // These views point into the current row and end with the next Step, so a visitor that keeps
    // the text must copy it.
    task.note = select.TextView(2);
    task.price = select.TextView(3);
    task.ownerId = select.Integer(4);
    const StoredMember& owner = OwnerOf(task.ownerId, owners);
    task.ownerUsername = owner.username;
    task.ownerQq = owner.qq;
    task.ownerChatEnabled = owner.chatEnabled;
    if (!visit(task)) break;
  }
}

const StoredMember& TaskStore::OwnerOf(std::int64_t ownerId,
                                       std::unordered_map<std::int64_t, StoredMember>& known) {
  // Adds an empty entry before the lookup, so an owner that is not found stays at its default
  // fields and is not queried again. References into an unordered_map survive later insertions.
  auto [found, added] = known.try_emplace(ownerId);
  if (!added) return found->second;
  Statement owner(database_, "SELECT username, qq, chat_enabled FROM members WHERE id = ?1");
  owner.Bind(1, ownerId);
  if (owner.Step()) {
    found->second.username = owner.Text(0);
    found->second.qq = owner.Text(1);
    found->second.chatEnabled = owner.Integer(2) != 0;
  }
  return found->second;
}

std::optional<StoredTask> TaskStore::Find(std::int64_t id) {
  Statement select(
      database_,
      "SELECT t.id, t.created_at, t.note, t.price, m.id, m.username, m.qq, m.chat_enabled "
      "FROM tasks t JOIN members m ON m.id = t.owner_id WHERE t.id = ?1");
  select.Bind(1, id);
  if (!select.Step()) return std::nullopt;
  return ReadTask(select);
}

}  // namespace korvana::service::sqlite
