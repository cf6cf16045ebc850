#include "service/store/sqlite/ThrottleStore.h"

#include "service/store/sqlite/Statement.h"
#include "service/store/sqlite/WriteTransaction.h"

namespace korvana::service::sqlite {
namespace {

std::int64_t Single(Database& database, const char* sql) {
  Statement select(database, sql);
  return select.Step() ? select.Integer(0) : 0;
}

}  // namespace

bool ThrottleStore::Count(std::initializer_list<Limit> keys, std::time_t now,
                          std::int64_t windowSeconds) {
  // The write lock, taken at the start, makes the keys' counts one step for every connection.
  WriteTransaction transaction(database_);
  for (const Limit& limit : keys) {
    // A key locked out at ?2 is left as it is (no change): the attempt is refused, and the
    // counts made for the keys before it are rolled back.
    Statement count(
        database_,
        "INSERT INTO login_failures (subject, failures, last_failure, locked_until) "
        "VALUES (?1, 1, ?2, CASE WHEN 1 >= ?3 THEN ?2 + ?4 ELSE 0 END) "
        "ON CONFLICT (subject) DO UPDATE SET "
        "failures = CASE WHEN locked_until <> 0 OR ?2 - last_failure > ?4 THEN 1 "
        "ELSE failures + 1 END, "
        "locked_until = CASE WHEN (CASE WHEN locked_until <> 0 OR ?2 - last_failure > ?4 THEN 1 "
        "ELSE failures + 1 END) >= ?3 THEN ?2 + ?4 ELSE 0 END, "
        "last_failure = ?2 "
        "WHERE locked_until <= ?2");
    count.Bind(1, limit.key)
        .Bind(2, std::int64_t{now})
        .Bind(3, std::int64_t{limit.lockoutAt})
        .Bind(4, windowSeconds)
        .Run();
    if (database_.Changes() == 0) return false;
  }
  transaction.Commit();
  return true;
}

void ThrottleStore::Uncount(const Limit& key) {
  Statement uncount(database_,
                    "UPDATE login_failures SET failures = failures - 1, "
                    "locked_until = CASE WHEN failures - 1 < ?2 THEN 0 ELSE locked_until END "
                    "WHERE subject = ?1 AND failures > 0");
  uncount.Bind(1, key.key).Bind(2, std::int64_t{key.lockoutAt}).Run();
}

int ThrottleStore::Failures(std::string_view key) {
  Statement select(database_, "SELECT failures FROM login_failures WHERE subject = ?1");
  select.Bind(1, key);
  return select.Step() ? static_cast<int>(select.Integer(0)) : 0;
}

void ThrottleStore::Forget(std::string_view key) {
  Statement forget(database_, "DELETE FROM login_failures WHERE subject = ?1");
  forget.Bind(1, key).Run();
}

bool ThrottleStore::IsKnownPeer(std::string_view account, std::string_view peer) {
  Statement select(database_, "SELECT 1 FROM login_peers WHERE account = ?1 AND peer = ?2");
  select.Bind(1, account).Bind(2, peer);
  return select.Step();
}

void ThrottleStore::RememberPeer(std::string_view account, std::string_view peer, std::time_t now,
                                 int keep) {
  WriteTransaction transaction(database_);
  {
    Statement remember(
        database_,
        "INSERT INTO login_peers (account, peer, last_success) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (account, peer) DO UPDATE SET last_success = excluded.last_success");
    remember.Bind(1, account).Bind(2, peer).Bind(3, std::int64_t{now}).Run();
  }
  // The peer just remembered stays whatever the clock says of the others.
  Statement forget(database_,
                   "DELETE FROM login_peers WHERE account = ?1 AND peer <> ?2 AND peer NOT IN ("
                   "SELECT peer FROM login_peers WHERE account = ?1 AND peer <> ?2 "
                   "ORDER BY last_success DESC, peer LIMIT ?3)");
  forget.Bind(1, account).Bind(2, peer).Bind(3, std::int64_t{keep - 1}).Run();
  transaction.Commit();
}

void ThrottleStore::Prune(std::time_t now, std::int64_t windowSeconds, std::int64_t maxCounts,
                          std::int64_t maxAccounts) {
  WriteTransaction transaction(database_);
  {
    Statement stale(database_,
                    "DELETE FROM login_failures WHERE locked_until <= ?1 "
                    "AND (failures <= 0 OR ?1 - last_failure > ?2)");
    stale.Bind(1, std::int64_t{now}).Bind(2, windowSeconds).Run();
  }
  // Still too many: a flood of names. Losing the oldest counts is better than growing without end;
  // lockouts go last.
  const std::int64_t beyond = Single(database_, "SELECT count(*) FROM login_failures") - maxCounts;
  if (beyond > 0) {
    Statement oldest(database_,
                     "DELETE FROM login_failures WHERE subject IN ("
                     "SELECT subject FROM login_failures ORDER BY locked_until > ?2, last_failure, "
                     "subject LIMIT ?1)");
    oldest.Bind(1, beyond).Bind(2, std::int64_t{now}).Run();
  }
  // Only right passwords remember peers, so this is rare: the accounts that logged in longest
  // ago go.
  const std::int64_t extra =
      Single(database_, "SELECT count(DISTINCT account) FROM login_peers") - maxAccounts;
  if (extra > 0) {
    Statement forget(database_,
                     "DELETE FROM login_peers WHERE account IN ("
                     "SELECT account FROM login_peers GROUP BY account "
                     "ORDER BY max(last_success), account LIMIT ?1)");
    forget.Bind(1, extra).Run();
  }
  transaction.Commit();
}

}  // namespace korvana::service::sqlite
