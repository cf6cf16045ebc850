#include "service/store/postgres/ThrottleStore.h"

namespace korvana::service::postgres {

bool ThrottleStore::Count(std::initializer_list<Limit> keys, std::time_t now,
                          std::int64_t windowSeconds) {
  db_.Begin();
  try {
    for (const Limit& limit : keys) {
      // A key locked out at $2 is left as it is and returns no row: the attempt is refused, and
      // the counts made for the keys before it are rolled back.
      const Result counted = db_.Run(
          "INSERT INTO login_failures (subject, failures, last_failure, locked_until) "
          "VALUES ($1, 1, $2::bigint, CASE WHEN 1 >= $3::bigint THEN $2::bigint + $4::bigint "
          "ELSE 0 END) "
          "ON CONFLICT (subject) DO UPDATE SET "
          "failures = CASE WHEN login_failures.locked_until <> 0 "
          "OR $2::bigint - login_failures.last_failure > $4::bigint THEN 1 "
          "ELSE login_failures.failures + 1 END, "
          "locked_until = CASE WHEN (CASE WHEN login_failures.locked_until <> 0 "
          "OR $2::bigint - login_failures.last_failure > $4::bigint THEN 1 "
          "ELSE login_failures.failures + 1 END) >= $3::bigint THEN $2::bigint + $4::bigint "
          "ELSE 0 END, "
          "last_failure = $2::bigint "
          "WHERE login_failures.locked_until <= $2::bigint RETURNING 1",
          {limit.key, std::int64_t{now}, std::int64_t{limit.lockoutAt}, windowSeconds});
      if (counted.Rows() == 0) {
        db_.Rollback();
        return false;
      }
    }
    db_.Commit();
    return true;
  } catch (...) {
    db_.Rollback();
    throw;
  }
}

void ThrottleStore::Uncount(const Limit& key) {
  db_.Run(
      "UPDATE login_failures SET failures = failures - 1, "
      "locked_until = CASE WHEN failures - 1 < $2::bigint THEN 0 ELSE locked_until END "
      "WHERE subject = $1 AND failures > 0",
      {key.key, std::int64_t{key.lockoutAt}});
}

int ThrottleStore::Failures(std::string_view key) {
  const Result found = db_.Run("SELECT failures FROM login_failures WHERE subject = $1", {key});
  return found.Rows() == 0 ? 0 : static_cast<int>(found.Integer(0, 0));
}

void ThrottleStore::Forget(std::string_view key) {
  db_.Run("DELETE FROM login_failures WHERE subject = $1", {key});
}

bool ThrottleStore::IsKnownPeer(std::string_view account, std::string_view peer) {
  return db_.Run("SELECT 1 FROM login_peers WHERE account = $1 AND peer = $2", {account, peer})
             .Rows() > 0;
}

void ThrottleStore::RememberPeer(std::string_view account, std::string_view peer, std::time_t now,
                                 int keep) {
  // Two statements, no transaction around them: two log-ins of one account through two
  // processes would otherwise each hold the row it wrote while deleting the other's.
  db_.Run(
      "INSERT INTO login_peers (account, peer, last_success) VALUES ($1, $2, $3::bigint) "
      "ON CONFLICT (account, peer) DO UPDATE SET last_success = excluded.last_success",
      {account, peer, std::int64_t{now}});
  // The peer just remembered stays whatever the clock says of the others.
  db_.Run(
      "DELETE FROM login_peers WHERE account = $1 AND peer <> $2 AND peer NOT IN ("
      "SELECT peer FROM login_peers WHERE account = $1 AND peer <> $2 "
      "ORDER BY last_success DESC, peer LIMIT $3::bigint)",
      {account, peer, std::int64_t{keep - 1}});
}

void ThrottleStore::Prune(std::time_t now, std::int64_t windowSeconds, std::int64_t maxCounts,
                          std::int64_t maxAccounts) {
  db_.Run(
      "DELETE FROM login_failures WHERE locked_until <= $1::bigint "
      "AND (failures <= 0 OR $1::bigint - last_failure > $2::bigint)",
      {std::int64_t{now}, windowSeconds});
  // Still too many: a flood of names. Losing the oldest counts is better than growing without end;
  // lockouts go last.
  const std::int64_t beyond =
      db_.Run("SELECT count(*) FROM login_failures").Integer(0, 0) - maxCounts;
  if (beyond > 0) {
    db_.Run(
        "DELETE FROM login_failures WHERE subject IN (SELECT subject FROM login_failures "
        "ORDER BY locked_until > $2::bigint, last_failure, subject LIMIT $1::bigint)",
        {beyond, std::int64_t{now}});
  }
  // Only right passwords remember peers, so this is rare: the accounts that logged in longest
  // ago go.
  const std::int64_t extra =
      db_.Run("SELECT count(DISTINCT account) FROM login_peers").Integer(0, 0) - maxAccounts;
  if (extra > 0) {
    db_.Run(
        "DELETE FROM login_peers WHERE account IN (SELECT account FROM login_peers "
        "GROUP BY account ORDER BY max(last_success), account LIMIT $1::bigint)",
        {extra});
  }
}

}  // namespace korvana::service::postgres
