#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class ReleaseStore final : public service::ReleaseStore {
 public:
  explicit ReleaseStore(Database& database) : database_(database) {}

  std::optional<std::int64_t> CurrentSequence() override;
  std::optional<StoredRelease> Find(std::int64_t sequence) override;
  // The write transaction is the file's one writer: publishers of other processes wait for it.
  std::optional<std::int64_t> Publish(
      const StoredRelease& release, std::time_t now,
      const std::function<bool(const StoredRelease& current)>& accept) override;

 private:
  Database& database_;
};

}  // namespace korvana::service::sqlite
