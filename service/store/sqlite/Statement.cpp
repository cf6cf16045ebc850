/*
 * Wraps one prepared statement for the length of a scope: the constructor fetches it from the
 * Database, the bind calls fill its parameters, Step or Run executes it, and the destructor leaves
 * it reset and unbound. Failed binds and steps go through Database::Fail.
 */
#include "service/store/sqlite/Statement.h"

#include <sqlite3.h>

namespace korvana::service::sqlite {

Statement::Statement(Database& database, const char* sql)
    : database_(database), statement_(database.Prepared(sql)) {}

Statement::~Statement() {
  // The result is ignored: reset only repeats the error of the last step, which Step has already
  // reported.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code != SQLITE_OK) database_.Fail(code, "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's view may end before the
  // statement runs.
  const int code = sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) database_.Fail(code, "bind");
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  const int code =
      sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) database_.Fail(code, "bind");
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Fail must not return, since there is no result to give past this point.
  database_.Fail(code, "step");
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  sqlite3_reset(statement_);
  // A reset alone keeps the old bindings; once cleared, a parameter not bound again reads as NULL.
  sqlite3_clear_bindings(statement_);
}

std::int64_t Statement::Integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string Statement::Text(int column) const { return std::string(TextView(column)); }

std::string_view Statement::TextView(int column) const {
  // The text first, then its length: asking for the text may convert the value.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int length = sqlite3_column_bytes(statement_, column);
  // SQL NULL comes back as an empty view, the same as an empty text.
  return text ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view();
}

std::string_view Statement::BlobView(int column) const {
  // The bytes first, then their length, as for a text.
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  const int length = sqlite3_column_bytes(statement_, column);
  return bytes ? std::string_view(bytes, static_cast<std::size_t>(length)) : std::string_view();
}

}  // namespace korvana::service::sqlite
