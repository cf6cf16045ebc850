/*
 * Stores the items members take from tasks. Add copies the task's price and note into the item,
 * and from then on the copy lives its own life: Edit changes it without touching the task, and
 * VisitList shows the item's values beside the task's id and owner. Edit, SetStatus and Remove
 * find their row by item id alone, so whose item it is has to be settled beforehand through
 * OwnerOf.
 */
#include "service/store/sqlite/TaskItemStore.h"

#include "service/store/sqlite/Statement.h"

namespace korvana::service::sqlite {

std::optional<std::int64_t> TaskItemStore::Add(std::int64_t memberId, std::int64_t taskId,
                                               std::time_t now) {
  // One statement, so the copy is taken from the task as it is at this moment.
  Statement insert(database_,
                   "INSERT INTO task_items (member_id, task_id, price, note, status, created_at) "
                   "SELECT ?1, id, price, note, 0, ?3 FROM tasks WHERE id = ?2");
  insert.Bind(1, memberId).Bind(2, taskId).Bind(3, std::int64_t{now}).Run();
  // With no such task the SELECT yields no row and nothing is inserted. This has to be checked
  // before LastInsertId, which would still hold the id of an earlier insert.
  if (database_.Changes() == 0) return std::nullopt;
  return database_.LastInsertId();
}

void TaskItemStore::VisitList(std::int64_t memberId, std::time_t from, std::time_t to,
                              const std::function<bool(const StoredTaskItem&)>& visit) {
  // The range is half open: from 100 to 200 takes an item created at 100 but not one at 200, so
  // adjoining ranges never show an item twice. The id settles the order of items from the same
  // second.
  Statement select(database_,
                   "SELECT i.id, i.note, i.status, i.price, i.created_at, t.id, m.id, m.username "
                   "FROM task_items i JOIN tasks t ON t.id = i.task_id "
                   "JOIN members m ON m.id = t.owner_id "
                   "WHERE i.member_id = ?1 AND i.created_at >= ?2 AND i.created_at < ?3 "
                   "ORDER BY i.created_at DESC, i.id DESC");
  select.Bind(1, memberId).Bind(2, std::int64_t{from}).Bind(3, std::int64_t{to});
  while (select.Step()) {
    StoredTaskItem item;
    item.id = select.Integer(0);
    item.note = select.Text(1);
    item.status = static_cast<int>(select.Integer(2));
    item.price = select.Text(3);
    item.createdAt = static_cast<std::time_t>(select.Integer(4));
    item.taskId = select.Integer(5);
    item.taskOwnerId = select.Integer(6);
    item.taskOwnerUsername = select.Text(7);
    // The statement is still open during visit; stopping early leaves its reset to the destructor.
    if (!visit(item)) break;
  }
}

std::optional<std::int64_t> TaskItemStore::OwnerOf(std::int64_t itemId) {
  Statement select(database_, "SELECT member_id FROM task_items WHERE id = ?1");
  select.Bind(1, itemId);
  if (!select.Step()) return std::nullopt;
  return select.Integer(0);
}

// Replaces both fields at once; an unknown id matches no row and passes silently, as in SetStatus
// and Remove.
void TaskItemStore::Edit(std::int64_t itemId, std::string_view price, std::string_view note) {
  Statement update(database_, "UPDATE task_items SET price = ?1, note = ?2 WHERE id = ?3");
  update.Bind(1, price).Bind(2, note).Bind(3, itemId).Run();
}

void TaskItemStore::SetStatus(std::int64_t itemId, int status) {
  Statement update(database_, "UPDATE task_items SET status = ?1 WHERE id = ?2");
  update.Bind(1, std::int64_t{status}).Bind(2, itemId).Run();
}

void TaskItemStore::Remove(std::int64_t itemId) {
  Statement remove(database_, "DELETE FROM task_items WHERE id = ?1");
  remove.Bind(1, itemId).Run();
}

}  // namespace korvana::service::sqlite
