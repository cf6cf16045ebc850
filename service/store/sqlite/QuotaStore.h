/*
 * Binds the service's quota interface to a SQLite Database that it holds by reference, so the
 * Database must outlive the store.
 */
#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class QuotaStore final : public service::QuotaStore {
 public:
  explicit QuotaStore(Database& database) : database_(database) {}

  bool Take(const Quota& quota, std::string_view subject, std::time_t now) override;
  void Prune(std::time_t now) override;

 private:
  Database& database_;
};

}  // namespace korvana::service::sqlite
