#pragma once

#include "platform/sqlite/Database.h"

namespace sql {

// BEGIN IMMEDIATE ... COMMIT; rolled back unless committed. Taking the write lock at the start
// makes a second writer wait at BEGIN (busy time limit) instead of failing half way.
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

}  // namespace sql
