#pragma once

#include "service/store/Store.h"
#include "service/store/postgres/Connection.h"

namespace korvana::service::postgres {

class ReleaseStore final : public service::ReleaseStore {
 public:
  explicit ReleaseStore(Connection& connection) : db_(connection) {}

  std::optional<std::int64_t> CurrentSequence() override;
  // The program comes in pieces: whole, its text form would take three times its size at once.
  std::optional<StoredRelease> Find(std::int64_t sequence) override;
  // Publishers of every process wait for each other on the table's lock; readers do not.
  std::optional<std::int64_t> Publish(
      const StoredRelease& release, std::time_t now,
      const std::function<bool(const StoredRelease& current)>& accept) override;

 private:
  Connection& db_;
};

}  // namespace korvana::service::postgres
