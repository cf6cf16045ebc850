#pragma once

// One SQLite connection, used by one thread at a time.

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "platform/sqlite/SqliteError.h"

struct sqlite3;

namespace sql {

class Database {
 public:
  struct Options {
    // How long a statement waits for another connection's lock (another process of the same
    // user, say) before it fails as Busy.
    std::chrono::milliseconds busyTimeout{5000};
    // Pages the file may grow to; 0: no cap of our own.
    std::int64_t maxPageCount = 0;
  };

  // Opens the file, creating it with mode 0600 when missing and narrowing a wider mode when not,
  // so that the file never is readable by others, nor are the -wal and -shm files SQLite makes
  // beside it with the same mode. Symbolic links are not followed. Puts the file in WAL mode, so
  // readers never wait for a writer and a crash mid-write leaves the last commit intact. Throws
  // SqliteError; a file that is no database fails here as Corrupt.
  explicit Database(const std::filesystem::path& file);
  Database(const std::filesystem::path& file, const Options& options);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs statements without parameters or results; throws SqliteError.
  void Execute(const char* sql);
  // PRAGMA quick_check: false when the file is damaged (throws when it cannot even be read).
  bool LooksIntact();
  std::int64_t LastInsertId() const;
  int Changes() const;

  sqlite3* Handle() const { return handle_; }
  [[noreturn]] void Fail(int code, const char* during) const;

 private:
  sqlite3* handle_ = nullptr;
};

}  // namespace sql
