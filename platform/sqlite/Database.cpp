#include "platform/sqlite/Database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace sql {
namespace {

constexpr mode_t kPrivateMode = 0600;

SqliteError::Kind KindOf(int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return SqliteError::Kind::Corrupt;
    case SQLITE_FULL:
      return SqliteError::Kind::Full;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return SqliteError::Kind::Busy;
    default:
      return SqliteError::Kind::Other;
  }
}

// SQLite would create the file with 0644 less the umask, and gives the -wal and -shm files the
// main file's mode: creating it here with 0600 keeps all three private.
void CreatePrivate(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kPrivateMode);
  if (fd < 0) {
    const int error = errno;
    struct stat existing {};
    const bool exists = ::lstat(file.c_str(), &existing) == 0;
    throw SqliteError(SQLITE_CANTOPEN,
                      exists ? SqliteError::Kind::Unreadable : SqliteError::Kind::Other,
                      "cannot open " + file.string() + ": " + std::strerror(error));
  }
  struct stat opened {};
  const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  if (regular && (opened.st_mode & 07777) != kPrivateMode) ::fchmod(fd, kPrivateMode);
  ::close(fd);
  if (!regular) {
    throw SqliteError(SQLITE_CANTOPEN, SqliteError::Kind::Unreadable,
                      "not a regular file: " + file.string());
  }
}

// Turning a file to write-ahead logging needs it for a moment to itself, and SQLite answers a
// connection that asks while another one writes with "busy" at once, without waiting through the
// busy handler: two programs opening a new file together (two clients of one account starting
// at the same time) would fail. Asked again until the busy time limit is over.
void TurnToWriteAheadLog(Database& database, std::chrono::milliseconds busyTimeout) {
  const auto giveUp = std::chrono::steady_clock::now() + busyTimeout;
  for (;;) {
    try {
      database.Execute("PRAGMA journal_mode=WAL");
      return;
    } catch (const SqliteError& error) {
      if (error.What() != SqliteError::Kind::Busy || std::chrono::steady_clock::now() >= giveUp) {
        throw;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

Database::Database(const std::filesystem::path& file) : Database(file, Options{}) {}

Database::Database(const std::filesystem::path& file, const Options& options) {
  CreatePrivate(file);
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  const int code = sqlite3_open_v2(file.c_str(), &handle_, flags, nullptr);
  if (code != SQLITE_OK) {
    const std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
    sqlite3_close(handle_);
    handle_ = nullptr;
    throw SqliteError(code, KindOf(code), "cannot open " + file.string() + ": " + message);
  }
  sqlite3_extended_result_codes(handle_, 1);
  sqlite3_busy_timeout(handle_, static_cast<int>(options.busyTimeout.count()));
  try {
    // The first statement that reads the file: a file that is no database fails here.
    TurnToWriteAheadLog(*this, options.busyTimeout);
    Execute("PRAGMA synchronous=NORMAL;");
    if (options.maxPageCount > 0) {
      const std::string cap = "PRAGMA max_page_count=" + std::to_string(options.maxPageCount);
      Execute(cap.c_str());
    }
  } catch (...) {
    sqlite3_close(handle_);
    throw;
  }
}

Database::~Database() { sqlite3_close(handle_); }

void Database::Execute(const char* sql) {
  char* error = nullptr;
  const int code = sqlite3_exec(handle_, sql, nullptr, nullptr, &error);
  if (code != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errstr(code);
    sqlite3_free(error);
    throw SqliteError(code, KindOf(code), message);
  }
}

bool Database::LooksIntact() {
  sqlite3_stmt* check = nullptr;
  int code = sqlite3_prepare_v2(handle_, "PRAGMA quick_check(1)", -1, &check, nullptr);
  if (code != SQLITE_OK) Fail(code, "quick_check");
  code = sqlite3_step(check);
  const bool intact =
      code == SQLITE_ROW &&
      std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
  sqlite3_finalize(check);
  if (code != SQLITE_ROW && code != SQLITE_DONE) Fail(code, "quick_check");
  return intact;
}

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(handle_); }

int Database::Changes() const { return sqlite3_changes(handle_); }

void Database::Fail(int code, const char* during) const {
  throw SqliteError(code, KindOf(code), std::string(during) + ": " + sqlite3_errmsg(handle_));
}

}  // namespace sql
