/*
 * Keeps accounts and their log-in sessions in the members and sessions tables. A session is found
 * by the digest of its token: AddSession writes it, MemberOfSession turns the digest into a member
 * id and renews last_used from time to time, and PruneSessions deletes by that same last_used. The
 * deleted digests pass through TellEnded to the connection's events.
 */
#include "service/store/sqlite/MemberStore.h"

#include <algorithm>
#include <string>
#include <vector>

#include "service/store/sqlite/Statement.h"

namespace korvana::service::sqlite {
namespace {

// Columns are read by position: both Find queries must select them in exactly this order, or
// values land in the wrong fields.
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
  // A taken username makes the insert do nothing, which shows as zero changes. This check has to
  // come first, since LastInsertId would still give the id of an earlier insert.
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

void MemberStore::SetChatEnabled(std::int64_t id, bool enabled) {
  Statement update(database_, "UPDATE members SET chat_enabled = ?1 WHERE id = ?2");
  update.Bind(1, std::int64_t{enabled ? 1 : 0}).Bind(2, id).Run();
}

void MemberStore::SetPasswordHash(std::int64_t id, const std::string& oldHash,
                                  const std::string& newHash) {
  // Only over the hash that was checked: a password changed meanwhile stays changed.
  Statement update(database_,
                   "UPDATE members SET password_hash = ?1 WHERE id = ?2 AND password_hash = ?3");
  // If another hash is stored by now, no row matches and nothing is written; the caller is not
  // told.
  update.Bind(1, newHash).Bind(2, id).Bind(3, oldHash).Run();
}

void MemberStore::AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now) {
  // The third parameter fills both times, so a new session counts as used at its creation and
  // ranks among the latest when PruneSessions trims.
  Statement insert(database_,
                   "INSERT INTO sessions (token_digest, member_id, created_at, last_used) "
                   "VALUES (?1, ?2, ?3, ?3)");
  insert.BindBlob(1, tokenDigest).Bind(2, memberId).Bind(3, std::int64_t{now}).Run();
}

void MemberStore::PruneSessions(std::int64_t memberId, int keep, std::time_t unusedSince) {
  {
    // This pass covers the sessions of every member, not just memberId's.
    Statement expire(database_, "DELETE FROM sessions WHERE last_used < ?1 RETURNING token_digest");
    expire.Bind(1, std::int64_t{unusedSince});
    TellEnded(expire);
  }
  // Keeps the member's most recently used sessions; with keep 3 and five sessions left, the two
  // unused the longest go. Equal last_used times are decided by the newer creation.
  Statement trim(database_,
                 "DELETE FROM sessions WHERE member_id = ?1 AND token_digest NOT IN ("
                 "SELECT token_digest FROM sessions WHERE member_id = ?1 "
                 "ORDER BY last_used DESC, created_at DESC LIMIT ?2) RETURNING token_digest");
  trim.Bind(1, memberId).Bind(2, std::int64_t{keep});
  TellEnded(trim);
}

void MemberStore::TellEnded(Statement& deletion) {
  // The digests are gathered first, since the rows can no longer be read after the reset.
  std::vector<std::string> ended;
  while (deletion.Step()) ended.push_back(deletion.Text(0));
  // Outside a transaction the deletion is committed once it finished: only then is it told.
  deletion.Reset();
  for (const std::string& digest : ended) {
    database_.Events().SessionEnded(digest, database_.InTransaction());
  }
}

std::optional<std::int64_t> MemberStore::MemberOfSession(std::string_view tokenDigest,
                                                         std::time_t now,
                                                         std::int64_t idleSeconds) {
  std::int64_t member = 0;
  std::int64_t lastUsed = 0;
  {
    Statement select(database_,
                     "SELECT member_id, last_used FROM sessions WHERE token_digest = ?1");
    select.BindBlob(1, tokenDigest);
    if (!select.Step()) return std::nullopt;
    member = select.Integer(0);
    lastUsed = select.Integer(1);
  }
  // A session idle for exactly idleSeconds still holds: with now 10000 and idleSeconds 3600, a
  // last use at 6400 passes and one at 6399 does not. The expired row stays until PruneSessions
  // deletes it.
  if (lastUsed < now - idleSeconds) return std::nullopt;
  // Writing each use down would put every poll behind the write lock.
  if (UseWorthWriting(lastUsed, now, idleSeconds)) {
    // After a use that was not written, last_used lags behind the real last use, so both the idle
    // limit and the order in PruneSessions count from the last one written.
    Statement touch(database_, "UPDATE sessions SET last_used = ?1 WHERE token_digest = ?2");
    touch.Bind(1, std::int64_t{now}).BindBlob(2, tokenDigest).Run();
  }
  return member;
}

void MemberStore::MarkSeen(std::int64_t id, std::time_t now) {
  Statement update(database_, "UPDATE members SET last_seen = ?1 WHERE id = ?2");
  update.Bind(1, std::int64_t{now}).Bind(2, id).Run();
}

std::int64_t MemberStore::CountSeenSince(std::time_t since) {
  // A member seen exactly at since is counted.
  Statement count(database_, "SELECT count(*) FROM members WHERE last_seen >= ?1");
  count.Bind(1, std::int64_t{since});
  return count.Step() ? count.Integer(0) : 0;
}

std::int64_t MemberStore::Count() {
  Statement count(database_, "SELECT count(*) FROM members");
  // A count without grouping gives one row even for an empty table, so the zero is only a
  // fallback.
  return count.Step() ? count.Integer(0) : 0;
}

}  // namespace korvana::service::sqlite
