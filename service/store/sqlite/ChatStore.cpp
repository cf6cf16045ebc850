/*
 * Keeps chat messages in one table and carries each from undelivered to delivered to deleted. Send
 * inserts a row and reports it to the connection's events. Undelivered only reads, so the same
 * messages come back until MarkDelivered is called with the last id handled; DeleteDelivered later
 * clears old delivered rows in batches.
 */
#include "service/store/sqlite/ChatStore.h"

#include "service/store/sqlite/Statement.h"

namespace korvana::service::sqlite {

void ChatStore::Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
                     std::string_view content, std::time_t now) {
  Statement insert(database_,
                   "INSERT INTO messages (sender_id, receiver_id, task_id, content, created_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.Bind(1, senderId)
      .Bind(2, receiverId)
      .Bind(3, taskId)
      .Bind(4, content)
      .Bind(5, std::int64_t{now})
      .Run();
  // Inside a transaction the row is not committed yet; the flag says so, and the events hear the
  // outcome from the connection's Commit or Rollback.
  database_.Events().MailArrived(receiverId, database_.InTransaction());
}

bool ChatStore::HasUndelivered(std::int64_t receiverId) {
  Statement probe(database_,
                  "SELECT 1 FROM messages WHERE receiver_id = ?1 AND delivered = 0 LIMIT 1");
  probe.Bind(1, receiverId);
  return probe.Step();
}

std::vector<StoredMessage> ChatStore::Undelivered(std::int64_t receiverId, int most) {
  // Every logged-in client polls every two seconds and almost always finds nothing; that case
  // is one index probe.
  if (!HasUndelivered(receiverId)) return {};
  // The lowest ids must come first, because MarkDelivered marks everything up to an id. With 4, 7
  // and 9 waiting and most 2, this returns 4 and 7; marking up to 7 leaves 9 for the next call.
  Statement select(database_,
                   "SELECT g.id, g.content, g.sender_id, m.username, g.task_id, g.created_at "
                   "FROM messages g JOIN members m ON m.id = g.sender_id "
                   "WHERE g.receiver_id = ?1 AND g.delivered = 0 ORDER BY g.id LIMIT ?2");
  select.Bind(1, receiverId).Bind(2, std::int64_t{most});
  std::vector<StoredMessage> messages;
  while (select.Step()) {
    messages.push_back({select.Integer(0), select.Text(1), select.Integer(2), select.Text(3),
                        select.Integer(4), static_cast<std::time_t>(select.Integer(5))});
  }
  return messages;
}

void ChatStore::MarkDelivered(std::int64_t receiverId, std::int64_t lastId) {
  // The upper bound keeps a message that arrived after the read undelivered.
  Statement mark(database_,
                 "UPDATE messages SET delivered = 1 "
                 "WHERE receiver_id = ?1 AND delivered = 0 AND id <= ?2");
  mark.Bind(1, receiverId).Bind(2, lastId).Run();
}

int ChatStore::DeleteDelivered(std::time_t sentBefore, int most) {
  // The inner select carries the limit, so one call deletes at most that many rows; a result equal
  // to most means more may remain.
  Statement remove(database_,
                   "DELETE FROM messages WHERE id IN (SELECT id FROM messages "
                   "WHERE delivered = 1 AND created_at < ?1 LIMIT ?2)");
  remove.Bind(1, std::int64_t{sentBefore}).Bind(2, std::int64_t{most}).Run();
  return database_.Changes();
}

}  // namespace korvana::service::sqlite
