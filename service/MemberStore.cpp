/*
 * Reads and writes the members and sessions tables, building one Statement per call on a Database
 * that the store only refers to and that must outlive it. Both member lookups select the same six
 * columns in the same order and leave it to ReadMember to pick them out by position. A lookup that
 * finds no row gives nullopt.
 */
#include "service/MemberStore.h"

#include "service/Statement.h"

namespace korvana::service {
namespace {

// Columns count from 0 here, placeholders from 1 in Bind. A column moved in only one of the two
// SELECT lists would land in the wrong field.
StoredMember ReadMember(const Statement& row) {
  StoredMember member;
  member.id = row.Integer(0);
  member.username = row.Text(1);
  member.passwordHash = row.Text(2);
  member.qq = row.Text(3);
  member.shopUrl = row.Text(4);
  member.chatEnabled = row.Integer(5) != 0;
  return member;
}

}  // namespace

std::optional<std::int64_t> MemberStore::Create(const StoredMember& member) {
  Statement insert(database_,
                   "INSERT INTO members (username, password_hash, qq, shop_url, chat_enabled) "
                   "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (username) DO NOTHING");
  insert.Bind(1, member.username)
      .Bind(2, member.passwordHash)
      .Bind(3, member.qq)
      .Bind(4, member.shopUrl)
      .Bind(5, std::int64_t{member.chatEnabled ? 1 : 0})
      .Run();
  // A taken username inserts nothing and raises no error, so the change count tells the two cases
  // apart. It is checked before LastInsertId, which has no new id to give then.
  if (database_.Changes() == 0) return std::nullopt;
  return database_.LastInsertId();
}

std::optional<StoredMember> MemberStore::FindByUsername(std::string_view username) {
  Statement select(database_,
                   "SELECT id, username, password_hash, qq, shop_url, chat_enabled FROM members "
                   "WHERE username = ?1");
  select.Bind(1, username);
  if (!select.Step()) return std::nullopt;
  return ReadMember(select);
}

std::optional<StoredMember> MemberStore::FindById(std::int64_t id) {
  Statement select(database_,
                   "SELECT id, username, password_hash, qq, shop_url, chat_enabled FROM members "
                   "WHERE id = ?1");
  select.Bind(1, id);
  if (!select.Step()) return std::nullopt;
  return ReadMember(select);
}

// An id without a row matches nothing, and the caller is not told.
void MemberStore::SetChatEnabled(std::int64_t id, bool enabled) {
  Statement update(database_, "UPDATE members SET chat_enabled = ?1 WHERE id = ?2");
  update.Bind(1, std::int64_t{enabled ? 1 : 0}).Bind(2, id).Run();
}

void MemberStore::AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now) {
  Statement insert(database_,
                   "INSERT INTO sessions (token_digest, member_id, created_at) "
                   "VALUES (?1, ?2, ?3)");
  insert.BindBlob(1, tokenDigest).Bind(2, memberId).Bind(3, std::int64_t{now}).Run();
}

// The digest is bound as a blob, as in AddSession, so both sides of the comparison have one type.
std::optional<std::int64_t> MemberStore::MemberOfSession(std::string_view tokenDigest) {
  Statement select(database_, "SELECT member_id FROM sessions WHERE token_digest = ?1");
  select.BindBlob(1, tokenDigest);
  if (!select.Step()) return std::nullopt;
  return select.Integer(0);
}

void MemberStore::MarkSeen(std::int64_t id, std::time_t now) {
  Statement update(database_, "UPDATE members SET last_seen = ?1 WHERE id = ?2");
  update.Bind(1, std::int64_t{now}).Bind(2, id).Run();
}

// The bound is inclusive; a member whose last_seen is NULL is not counted.
std::int64_t MemberStore::CountSeenSince(std::time_t since) {
  Statement count(database_, "SELECT count(*) FROM members WHERE last_seen >= ?1");
  count.Bind(1, std::int64_t{since});
  return count.Step() ? count.Integer(0) : 0;
}

std::int64_t MemberStore::Count() {
  Statement count(database_, "SELECT count(*) FROM members");
  return count.Step() ? count.Integer(0) : 0;
}

}  // namespace korvana::service
