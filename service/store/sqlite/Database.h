#pragma once

// One SQLite connection, used by one thread only. Statements are prepared once per connection
// and kept, since the same few run on every request.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "service/store/CommittedEvents.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korvana::service::sqlite {

class Database {
 public:
  // Opens (or creates) the file in WAL mode with a busy time limit, so concurrent writers of
  // other threads wait instead of failing. Throws SqliteError.
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements without parameters; throws SqliteError.
  void Execute(const char* sql);
  std::int64_t LastInsertId() const;
  int Changes() const;

  // The cached prepared statement for this literal; Statement is the way to use it.
  sqlite3_stmt* Prepared(const char* sql);
  [[noreturn]] void Fail(int code, const char* during) const;

  // Inside a transaction (BEGIN ... COMMIT), where what a statement changes is not committed yet.
  bool InTransaction() const;
  // What this connection's statements changed, for the watcher of the engine.
  CommittedEvents& Events() { return events_; }

 private:
  sqlite3* handle_ = nullptr;
  // Keyed by the address of the statement's text: every statement is a literal.
  std::unordered_map<const char*, sqlite3_stmt*> prepared_;
  CommittedEvents events_;
};

}  // namespace korvana::service::sqlite
