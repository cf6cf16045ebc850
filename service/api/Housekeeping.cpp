/*
 * Due hands the hourly slot to one caller, who then calls Run.
 */
#include "service/api/Housekeeping.h"
#include "service/store/Store.h"

namespace korvana::service {

bool Housekeeping::Due(std::time_t now) {
  std::time_t next = next_.load();
  // When several requests race here, one moves next_ on and the others' exchange fails.
  return now >= next && next_.compare_exchange_strong(next, now + kPeriodSeconds);
}

void Housekeeping::Run(StoreConnection& store, std::time_t now) {
  const int deleted = store.Chat().DeleteDelivered(now - chatRetentionSeconds_, kMessagesPerRun);
  if (deleted == kMessagesPerRun) next_.store(now);
  store.Quotas().Prune(now);
  throttle_.Prune(store.Throttle(), now);
}

}  // namespace korvana::service
