#include "service/api/Housekeeping.h"

#include "service/store/sqlite/ChatStore.h"
#include "service/store/sqlite/QuotaStore.h"

namespace korvana::service {

bool Housekeeping::Due(std::time_t now) {
  std::time_t next = next_.load();
  return now >= next && next_.compare_exchange_strong(next, now + kPeriodSeconds);
}

void Housekeeping::Run(Database& database, std::time_t now) {
  const int deleted =
      ChatStore(database).DeleteDelivered(now - chatRetentionSeconds_, kMessagesPerRun);
  if (deleted == kMessagesPerRun) next_.store(now);
  QuotaStore(database).Prune(now);
}

}  // namespace korvana::service
