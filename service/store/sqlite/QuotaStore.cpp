/*
 * Counts uses per quota kind, subject and window end, so a new window starts a new row at one
 * without any reset, and Prune deletes the rows of windows that have ended.
 */
#include "service/store/sqlite/QuotaStore.h"

#include "service/store/sqlite/Statement.h"

namespace korvana::service::sqlite {

bool QuotaStore::Take(const Quota& quota, std::string_view subject, std::time_t now) {
  const std::int64_t windowEnd = quota.WindowEnd(now);
  // One statement: two requests counted at once cannot both take the last one.
  Statement take(
      database_,
      "INSERT INTO quota_counts (kind, subject, window_end, used) VALUES (?1, ?2, ?3, 1) "
      "ON CONFLICT (kind, subject, window_end) DO UPDATE SET used = used + 1 "
      "WHERE used < ?4");
  take.Bind(1, quota.kind)
      .Bind(2, subject)
      .Bind(3, windowEnd)
      .Bind(4, std::int64_t{quota.limit})
      .Run();
  // With a limit of 3, a fourth take finds used at 3, updates nothing and is refused.
  return database_.Changes() > 0;
}

void QuotaStore::Prune(std::time_t now) {
  Statement prune(database_, "DELETE FROM quota_counts WHERE window_end <= ?1");
  prune.Bind(1, std::int64_t{now}).Run();
}

}  // namespace korvana::service::sqlite
