#pragma once

#include "service/store/sqlite/Database.h"

namespace korvana::service {

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed. Taking the write lock at the start
// means a transaction never fails half way because another connection wrote first: it waits
// (busy time limit) at BEGIN instead.
class Transaction {
 public:
  explicit Transaction(Database& database);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();

 private:
  Database& database_;
  bool open_ = true;
};

}  // namespace korvana::service
