#pragma once

#include <sqlite3.h>

#include <string>

#include "service/store/Store.h"

namespace korvana::service::sqlite {

// A failed SQLite call; code is SQLite's (extended) result code. Busy when another connection
// held the database longer than the busy time limit.
class SqliteError : public StoreError {
 public:
  SqliteError(int code, const std::string& what)
      : StoreError(IsContention(code) ? Kind::Busy : Kind::Failed, what), code_(code) {}
  int Code() const { return code_; }

 private:
  static bool IsContention(int code) {
    const int primary = code & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  }

  int code_;
};

}  // namespace korvana::service::sqlite
