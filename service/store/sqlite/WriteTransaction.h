#pragma once

#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed. Taking the write lock at the start
// means a transaction never fails half way because another connection wrote first: it waits
// (busy time limit) at BEGIN instead.
class WriteTransaction {
 public:
  explicit WriteTransaction(Database& database);
  ~WriteTransaction();
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  void Commit();

 private:
  Database& database_;
  bool open_ = true;
};

}  // namespace korvana::service::sqlite
