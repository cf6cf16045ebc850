#include "service/store/sqlite/WriteTransaction.h"

namespace korvana::service::sqlite {

WriteTransaction::WriteTransaction(Database& database) : database_(database) {
  database_.Execute("BEGIN IMMEDIATE");
}

WriteTransaction::~WriteTransaction() {
  if (!open_) return;
  database_.Events().RolledBack();
  try {
    database_.Execute("ROLLBACK");
  } catch (...) {
    // SQLite has already rolled back when the failure that brought us here ended the
    // transaction; nothing is left to undo.
  }
}

void WriteTransaction::Commit() {
  database_.Execute("COMMIT");
  open_ = false;
  database_.Events().Committed();
}

}  // namespace korvana::service::sqlite
