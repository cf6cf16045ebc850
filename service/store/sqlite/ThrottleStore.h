/*
 * Declares the SQLite side of the log-in throttle, which counts failures per key and remembers the
 * peers of each account; its Database must outlive it.
 */
#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class ThrottleStore final : public service::ThrottleStore {
 public:
  explicit ThrottleStore(Database& database) : database_(database) {}

  // Counts one attempt on all keys or, if one is locked out, on none and returns false.
  bool Count(std::initializer_list<Limit> keys, std::time_t now,
             std::int64_t windowSeconds) override;
  // Takes one failure back and lifts the lockout if the count falls below lockoutAt.
  void Uncount(const Limit& key) override;
  int Failures(std::string_view key) override;
  void Forget(std::string_view key) override;
  bool IsKnownPeer(std::string_view account, std::string_view peer) override;
  void RememberPeer(std::string_view account, std::string_view peer, std::time_t now,
                    int keep) override;
  void Prune(std::time_t now, std::int64_t windowSeconds, std::int64_t maxCounts,
             std::int64_t maxAccounts) override;

 private:
  Database& database_;
};

}  // namespace korvana::service::sqlite
