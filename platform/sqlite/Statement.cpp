/*
 * Compiles one SQL text in the constructor and then runs it: Bind fills the parameters, Step moves
 * to the next row, and Integer and Text read from that row. Failing codes from prepare, bind and
 * step go to Database::Fail, which does not return. The Database is held by reference and must
 * outlive the statement.
 */
#include "platform/sqlite/Statement.h"

#include <sqlite3.h>

namespace sql {

Statement::Statement(Database& database, const char* sql) : database_(database) {
  const int code = sqlite3_prepare_v2(database.Handle(), sql, -1, &statement_, nullptr);
  if (code != SQLITE_OK) database_.Fail(code, "prepare");
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code != SQLITE_OK) database_.Fail(code, "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view utf8) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
  // away before Step.
  const int code = sqlite3_bind_text64(statement_, index, utf8.data(), utf8.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) database_.Fail(code, "bind");
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  sqlite3_reset(statement_);
  database_.Fail(code, "step");
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  sqlite3_reset(statement_);
  // sqlite3_reset alone keeps the old values; clearing turns every parameter back to NULL.
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (text == nullptr) return {};
  // The length is asked for after the text, since fetching the text may convert the value and
  // change its byte count.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

}  // namespace sql
