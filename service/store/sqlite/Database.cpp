#include "service/store/sqlite/Database.h"

#include <sqlite3.h>

#include "service/store/sqlite/SqliteError.h"

namespace korvana::service::sqlite {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// SQLite counts every allocation it makes under one lock for the whole process, for statistics
// the service never reads; the workers contended for it on every hall answer. The setting only
// takes before SQLite's first use, so the first database opened makes it (once).
void StopCountingMemory() {
  static const bool done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  static_cast<void>(done);
}

}  // namespace

Database::Database(const std::string& path) {
  StopCountingMemory();
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
  if (code != SQLITE_OK) {
    const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
    sqlite3_close(handle_);
    handle_ = nullptr;
    throw SqliteError(code, "cannot open " + path + ": " + message);
  }
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, kBusyTimeoutMs);
  try {
    // The first statement that reads the file: here a file that is no database shows.
    Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
  } catch (...) {
    sqlite3_close(handle_);
    throw;
  }
}

Database::~Database() {
  for (auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
  sqlite3_close(handle_);
}

void Database::Execute(const char* sql) {
  char* error = nullptr;
  const int code = sqlite3_exec(handle_, sql, nullptr, nullptr, &error);
  if (code != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(code);
    sqlite3_free(error);
    throw SqliteError(code, message);
  }
}

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(handle_); }

int Database::Changes() const { return sqlite3_changes(handle_); }

bool Database::InTransaction() const { return sqlite3_get_autocommit(handle_) == 0; }

sqlite3_stmt* Database::Prepared(const char* sql) {
  auto found = prepared_.find(sql);
  if (found != prepared_.end()) return found->second;
  sqlite3_stmt* statement = nullptr;
  const int code =
      sqlite3_prepare_v3(handle_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
  if (code != SQLITE_OK) Fail(code, "prepare");
  prepared_.emplace(sql, statement);
  return statement;
}

void Database::Fail(int code, const char* during) const {
  throw SqliteError(code, std::string(during) + ": " + sqlite3_errmsg(handle_));
}

}  // namespace korvana::service::sqlite
