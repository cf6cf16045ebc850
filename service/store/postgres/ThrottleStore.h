#pragma once

#include "service/store/Store.h"
#include "service/store/postgres/Connection.h"

namespace korvana::service::postgres {

// Every process on the database counts here. An attempt's counts are one transaction, whose
// upserts hold the rows they count until it ends: attempts counted at once through several
// processes wait for each other, so none slips under a limit another just reached. The keys
// are counted in the caller's order, the same for every attempt, so two never wait for each
// other in a circle.
class ThrottleStore final : public service::ThrottleStore {
 public:
  explicit ThrottleStore(Connection& connection) : db_(connection) {}

  bool Count(std::initializer_list<Limit> keys, std::time_t now,
             std::int64_t windowSeconds) override;
  void Uncount(const Limit& key) override;
  int Failures(std::string_view key) override;
  void Forget(std::string_view key) override;
  bool IsKnownPeer(std::string_view account, std::string_view peer) override;
  void RememberPeer(std::string_view account, std::string_view peer, std::time_t now,
                    int keep) override;
  void Prune(std::time_t now, std::int64_t windowSeconds, std::int64_t maxCounts,
             std::int64_t maxAccounts) override;

 private:
  Connection& db_;
};

}  // namespace korvana::service::postgres
