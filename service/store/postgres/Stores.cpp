#include "service/store/postgres/Engine.h"

#include "service/store/postgres/Listener.h"

namespace korvana::service::postgres {
namespace {

#define KORVANA_MEMBER_COLUMNS "id, username, password_hash, qq, shop_url, chat_enabled"
// The first key of the advisory locks that put a receiver's messages in order (the second is
// the receiver); the set-up lock's single key lives in another key space.
#define KORVANA_PG_RECEIVER_LOCK_CLASS "70432"

StoredMember ReadMember(const Result& rows, int row) {
  StoredMember member;
  member.id = rows.Integer(row, 0);
  member.username = rows.Text(row, 1);
  member.passwordHash = rows.Text(row, 2);
  member.qq = rows.Text(row, 3);
  member.shopUrl = rows.Text(row, 4);
  member.chatEnabled = rows.Integer(row, 5) != 0;
  return member;
}

std::int64_t Flag(bool value) { return value ? 1 : 0; }

}  // namespace

std::optional<std::int64_t> MemberStore::Create(const StoredMember& member) {
  const Result inserted = db_.Run(
      "INSERT INTO members (username, password_hash, qq, shop_url, chat_enabled) "
      "VALUES ($1, $2, $3, $4, $5::bigint) ON CONFLICT DO NOTHING RETURNING id",
      {member.username, member.passwordHash, member.qq, member.shopUrl, Flag(member.chatEnabled)});
  if (inserted.Rows() == 0) return std::nullopt;
  return inserted.Integer(0, 0);
}

// Account names compare as in SQLite's NOCASE: ASCII letters folded, nothing else (lower() of
// the "C" collation), which the unique index on the same expression also holds to.
std::optional<StoredMember> MemberStore::FindByUsername(std::string_view username) {
  const Result found = db_.Run("SELECT " KORVANA_MEMBER_COLUMNS
                               " FROM members WHERE lower(username COLLATE \"C\") = "
                               "lower($1::text COLLATE \"C\")",
                               {username});
  if (found.Rows() == 0) return std::nullopt;
  return ReadMember(found, 0);
}

std::optional<StoredMember> MemberStore::FindById(std::int64_t id) {
  const Result found =
      db_.Run("SELECT " KORVANA_MEMBER_COLUMNS " FROM members WHERE id = $1::bigint", {id});
  if (found.Rows() == 0) return std::nullopt;
  return ReadMember(found, 0);
}

void MemberStore::SetChatEnabled(std::int64_t id, bool enabled) {
  db_.Run("UPDATE members SET chat_enabled = $1::bigint WHERE id = $2::bigint",
          {Flag(enabled), id});
}

void MemberStore::SetPasswordHash(std::int64_t id, const std::string& oldHash,
                                  const std::string& newHash) {
  db_.Run("UPDATE members SET password_hash = $1 WHERE id = $2::bigint AND password_hash = $3",
          {newHash, id, oldHash});
}

void MemberStore::AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now) {
  db_.Run(
      "INSERT INTO sessions (token_digest, member_id, created_at, last_used) "
      "VALUES ($1::bytea, $2::bigint, $3::bigint, $3::bigint)",
      {tokenDigest, memberId, std::int64_t{now}});
}

// Every process hears of the sessions that end (the notice goes out at the commit), and this one
// as soon as its statement is committed.
void MemberStore::PruneSessions(std::int64_t memberId, int keep, std::time_t unusedSince) {
  TellEnded(
      db_.Run("WITH gone AS (DELETE FROM sessions WHERE last_used < $1::bigint "
              "RETURNING token_digest) SELECT token_digest, pg_notify(" KORVANA_PG_SESSIONS_CHANNEL
              ", encode(token_digest, 'hex')) FROM gone",
              {std::int64_t{unusedSince}}));
  TellEnded(db_.Run(
      "WITH gone AS (DELETE FROM sessions WHERE member_id = $1::bigint AND token_digest NOT IN ("
      "SELECT token_digest FROM sessions WHERE member_id = $1::bigint "
      "ORDER BY last_used DESC, created_at DESC LIMIT $2::bigint) RETURNING token_digest) "
      "SELECT token_digest, pg_notify(" KORVANA_PG_SESSIONS_CHANNEL
      ", encode(token_digest, 'hex')) FROM gone",
      {memberId, std::int64_t{keep}}));
}

void MemberStore::TellEnded(const Result& ended) {
  for (int row = 0; row < ended.Rows(); ++row) {
    db_.Events().SessionEnded(ended.Bytes(row, 0), db_.InTransaction());
  }
}

std::optional<std::int64_t> MemberStore::MemberOfSession(std::string_view tokenDigest,
                                                         std::time_t now,
                                                         std::int64_t idleSeconds) {
  const Result found = db_.Run(
      "SELECT member_id, last_used FROM sessions WHERE token_digest = $1::bytea", {tokenDigest});
  if (found.Rows() == 0) return std::nullopt;
  const std::int64_t member = found.Integer(0, 0);
  const std::int64_t lastUsed = found.Integer(0, 1);
  if (lastUsed < now - idleSeconds) return std::nullopt;
  if (UseWorthWriting(lastUsed, now, idleSeconds)) {
    db_.Run("UPDATE sessions SET last_used = $1::bigint WHERE token_digest = $2::bytea",
            {std::int64_t{now}, tokenDigest});
  }
  return member;
}

void MemberStore::MarkSeen(std::int64_t id, std::time_t now) {
  db_.Run("UPDATE members SET last_seen = $1::bigint WHERE id = $2::bigint",
          {std::int64_t{now}, id});
}

std::int64_t MemberStore::CountSeenSince(std::time_t since) {
  const Result count =
      db_.Run("SELECT count(*) FROM members WHERE last_seen >= $1::bigint", {std::int64_t{since}});
  return count.Integer(0, 0);
}

std::int64_t MemberStore::Count() {
  const Result count = db_.Run("SELECT count(*) FROM members");
  return count.Integer(0, 0);
}

std::int64_t TaskStore::Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                                std::time_t now) {
  BasicTransaction<Connection> transaction(db_);
  const Result inserted = db_.Run(
      "INSERT INTO tasks (owner_id, price, note, created_at) "
      "VALUES ($1::bigint, $2, $3, $4::bigint) RETURNING id",
      {ownerId, price, note, std::int64_t{now}});
  const std::int64_t id = inserted.Integer(0, 0);
  for (const std::string& one : SplitPrices(price)) {
    db_.Run(
        "INSERT INTO task_prices (price, task_id) VALUES ($1, $2::bigint) ON CONFLICT DO NOTHING",
        {one, id});
  }
  // Every node reads this before it answers the hall from its cache: the task shows on the
  // next hall answer of each. The row's lock puts publishes one after another.
  db_.Run("UPDATE hall_version SET version = version + 1");
  transaction.Commit();
  return id;
}

std::optional<std::int64_t> TaskStore::HallVersion() {
  const Result version = db_.Run("SELECT version FROM hall_version");
  return version.Integer(0, 0);
}

void TaskStore::VisitList(std::string_view price, int newest,
                          const std::function<bool(const ListedTask&)>& visit) {
  // The publishers are joined here rather than looked up one by one as the SQLite engine does:
  // each look-up would be a round trip to the server. A hall has few publishers for its tasks:
  // with the tables' statistics the planner keeps each one's row as it is first looked up.
  const Result rows = price.empty() ? db_.Run(kHallSql, {std::int64_t{newest}})
                                    : db_.Run(kHallByPriceSql, {std::int64_t{newest}, price});
  for (int row = 0; row < rows.Rows(); ++row) {
    ListedTask task;
    task.id = rows.Integer(row, 0);
    task.createdAt = static_cast<std::time_t>(rows.Integer(row, 1));
    task.note = rows.TextView(row, 2);
    task.price = rows.TextView(row, 3);
    task.ownerId = rows.Integer(row, 4);
    task.ownerUsername = rows.TextView(row, 5);
    task.ownerQq = rows.TextView(row, 6);
    task.ownerChatEnabled = rows.Integer(row, 7) != 0;
    if (!visit(task)) break;
  }
}

std::optional<StoredTask> TaskStore::Find(std::int64_t id) {
  const Result found = db_.Run(
      "SELECT t.id, t.created_at, t.note, t.price, m.id, m.username, m.qq, m.chat_enabled "
      "FROM tasks t JOIN members m ON m.id = t.owner_id WHERE t.id = $1::bigint",
      {id});
  if (found.Rows() == 0) return std::nullopt;
  StoredTask task;
  task.id = found.Integer(0, 0);
  task.createdAt = static_cast<std::time_t>(found.Integer(0, 1));
  task.note = found.Text(0, 2);
  task.price = found.Text(0, 3);
  task.ownerId = found.Integer(0, 4);
  task.ownerUsername = found.Text(0, 5);
  task.ownerQq = found.Text(0, 6);
  task.ownerChatEnabled = found.Integer(0, 7) != 0;
  return task;
}

std::optional<std::int64_t> TaskItemStore::Add(std::int64_t memberId, std::int64_t taskId,
                                               std::time_t now) {
  // One statement, so the copy is taken from the task as it is at this moment.
  const Result inserted = db_.Run(
      "INSERT INTO task_items (member_id, task_id, price, note, status, created_at) "
      "SELECT $1::bigint, id, price, note, 0, $3::bigint FROM tasks WHERE id = $2::bigint "
      "RETURNING id",
      {memberId, taskId, std::int64_t{now}});
  if (inserted.Rows() == 0) return std::nullopt;
  return inserted.Integer(0, 0);
}

void TaskItemStore::VisitList(std::int64_t memberId, std::time_t from, std::time_t to,
                              const std::function<bool(const StoredTaskItem&)>& visit) {
  const Result rows = db_.Run(
      "SELECT i.id, i.note, i.status, i.price, i.created_at, t.id, m.id, m.username "
      "FROM task_items i JOIN tasks t ON t.id = i.task_id "
      "JOIN members m ON m.id = t.owner_id "
      "WHERE i.member_id = $1::bigint AND i.created_at >= $2::bigint "
      "AND i.created_at < $3::bigint ORDER BY i.created_at DESC, i.id DESC",
      {memberId, std::int64_t{from}, std::int64_t{to}});
  for (int row = 0; row < rows.Rows(); ++row) {
    StoredTaskItem item;
    item.id = rows.Integer(row, 0);
    item.note = rows.Text(row, 1);
    item.status = static_cast<int>(rows.Integer(row, 2));
    item.price = rows.Text(row, 3);
    item.createdAt = static_cast<std::time_t>(rows.Integer(row, 4));
    item.taskId = rows.Integer(row, 5);
    item.taskOwnerId = rows.Integer(row, 6);
    item.taskOwnerUsername = rows.Text(row, 7);
    if (!visit(item)) break;
  }
}

std::optional<std::int64_t> TaskItemStore::OwnerOf(std::int64_t itemId) {
  const Result found = db_.Run("SELECT member_id FROM task_items WHERE id = $1::bigint", {itemId});
  if (found.Rows() == 0) return std::nullopt;
  return found.Integer(0, 0);
}

void TaskItemStore::Edit(std::int64_t itemId, std::string_view price, std::string_view note) {
  db_.Run("UPDATE task_items SET price = $1, note = $2 WHERE id = $3::bigint",
          {price, note, itemId});
}

void TaskItemStore::SetStatus(std::int64_t itemId, int status) {
  db_.Run("UPDATE task_items SET status = $1::bigint WHERE id = $2::bigint",
          {std::int64_t{status}, itemId});
}

void TaskItemStore::Remove(std::int64_t itemId) {
  db_.Run("DELETE FROM task_items WHERE id = $1::bigint", {itemId});
}

// Every process hears of the message once it is committed; this one as soon as its commit
// succeeded.
//
// A sequence hands out ids in the order of the inserts, not of the commits: a message could
// become visible after a newer one to the same receiver, and a poll that read only the newer
// one would then mark both delivered. So the receiver's messages are sent one at a time: the
// lock, held to the commit, is taken before the id is drawn, and a receiver's ids commit in
// order. (The subquery with the lock is not flattened, being volatile, so it runs before the
// row and its id are made.)
void ChatStore::Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
                     std::string_view content, std::time_t now) {
  db_.Run(
      "WITH sent AS (INSERT INTO messages (sender_id, receiver_id, task_id, content, created_at) "
      "SELECT $1::bigint, $2::bigint, $3::bigint, $4, $5::bigint FROM (SELECT "
      "pg_advisory_xact_lock(" KORVANA_PG_RECEIVER_LOCK_CLASS
      ", ($2::bigint % 2147483647)::int)"
      ") AS receiver_in_order RETURNING receiver_id) "
      "SELECT pg_notify(" KORVANA_PG_MAIL_CHANNEL ", receiver_id::text) FROM sent",
      {senderId, receiverId, taskId, content, std::int64_t{now}});
  db_.Events().MailArrived(receiverId, db_.InTransaction());
}

std::vector<StoredMessage> ChatStore::Undelivered(std::int64_t receiverId, int most) {
  const Result rows = db_.Run(
      "SELECT g.id, g.content, g.sender_id, m.username, g.task_id, g.created_at "
      "FROM messages g JOIN members m ON m.id = g.sender_id "
      "WHERE g.receiver_id = $1::bigint AND g.delivered = 0 ORDER BY g.id LIMIT $2::bigint",
      {receiverId, std::int64_t{most}});
  std::vector<StoredMessage> messages;
  messages.reserve(static_cast<std::size_t>(rows.Rows()));
  for (int row = 0; row < rows.Rows(); ++row) {
    messages.push_back({rows.Integer(row, 0), rows.Text(row, 1), rows.Integer(row, 2),
                        rows.Text(row, 3), rows.Integer(row, 4),
                        static_cast<std::time_t>(rows.Integer(row, 5))});
  }
  return messages;
}

void ChatStore::MarkDelivered(std::int64_t receiverId, std::int64_t lastId) {
  db_.Run(
      "UPDATE messages SET delivered = 1 "
      "WHERE receiver_id = $1::bigint AND delivered = 0 AND id <= $2::bigint",
      {receiverId, lastId});
}

int ChatStore::DeleteDelivered(std::time_t sentBefore, int most) {
  const Result deleted = db_.Run(
      "DELETE FROM messages WHERE id IN (SELECT id FROM messages "
      "WHERE delivered = 1 AND created_at < $1::bigint LIMIT $2::bigint)",
      {std::int64_t{sentBefore}, std::int64_t{most}});
  return deleted.Changes();
}

bool ChatStore::ClaimDelivery(std::int64_t receiverId, std::time_t now, std::time_t expires) {
  // Taken when there is none or the one there expired: its process died with it.
  const Result claimed = db_.Run(
      "INSERT INTO delivery_claims (receiver_id, expires_at) VALUES ($1::bigint, $3::bigint) "
      "ON CONFLICT (receiver_id) DO UPDATE SET expires_at = EXCLUDED.expires_at "
      "WHERE delivery_claims.expires_at <= $2::bigint RETURNING receiver_id",
      {receiverId, std::int64_t{now}, std::int64_t{expires}});
  return claimed.Rows() == 1;
}

void ChatStore::ReleaseDelivery(std::int64_t receiverId) {
  db_.Run("DELETE FROM delivery_claims WHERE receiver_id = $1::bigint", {receiverId});
}

bool QuotaStore::Take(const Quota& quota, std::string_view subject, std::time_t now) {
  // One statement: two requests counted at once cannot both take the last one.
  const Result taken = db_.Run(
      "INSERT INTO quota_counts (kind, subject, window_end, used) "
      "VALUES ($1, $2, $3::bigint, 1) "
      "ON CONFLICT (kind, subject, window_end) DO UPDATE SET used = quota_counts.used + 1 "
      "WHERE quota_counts.used < $4::bigint",
      {quota.kind, subject, quota.WindowEnd(now), std::int64_t{quota.limit}});
  return taken.Changes() > 0;
}

void QuotaStore::Prune(std::time_t now) {
  db_.Run("DELETE FROM quota_counts WHERE window_end <= $1::bigint", {std::int64_t{now}});
}

}  // namespace korvana::service::postgres
