#include "service/store/sqlite/Transaction.h"

namespace korvana::service {

Transaction::Transaction(Database& database) : database_(database) {
  database_.Execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    database_.Execute("ROLLBACK");
  } catch (...) {
    // SQLite has already rolled back when the failure that brought us here ended the
    // transaction; nothing is left to undo.
  }
}

void Transaction::Commit() {
  database_.Execute("COMMIT");
  open_ = false;
}

}  // namespace korvana::service
