#include "platform/sqlite/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/sqlite/Statement.h"
#include "platform/sqlite/Transaction.h"
#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;
using sql::SqliteError;

mode_t ModeOf(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  return info.st_mode & 07777;
}

std::filesystem::path With(std::filesystem::path file, const char* suffix) {
  file += suffix;
  return file;
}

std::optional<SqliteError::Kind> KindOfOpening(const std::filesystem::path& file,
                                               const sql::Database::Options& options = {}) {
  try {
    sql::Database database(file, options);
  } catch (const SqliteError& error) {
    return error.What();
  }
  return std::nullopt;
}

class SqliteDatabase : public ::testing::Test {
 protected:
  TempFolder folder_{"sqlite"};
  std::filesystem::path file_ = folder_.Path() / "test.db";
};

// Even under the widest umask, and for a file someone left readable, the database, its -wal and
// its -shm are the user's alone.
TEST_F(SqliteDatabase, FilesAreCreatedAndKeptPrivate) {
  const mode_t saved = ::umask(0);
  {
    sql::Database database(file_);
    database.Execute("CREATE TABLE t(x)");
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(ModeOf(With(file_, suffix)), 0600u);
  }
  ::umask(saved);

  const std::filesystem::path readable = folder_.Path() / "readable.db";
  std::ofstream{readable};
  ::chmod(readable.c_str(), 0644);
  sql::Database database(readable);
  EXPECT_EQ(ModeOf(readable), 0600u);
}

struct BadFile {
  const char* name;
  std::function<void(const std::filesystem::path& file, const std::filesystem::path& folder)> make;
  SqliteError::Kind kind;
};

void PrintTo(const BadFile& bad, std::ostream* out) { *out << bad.name; }

class SqliteBadFiles : public SqliteDatabase, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SqliteBadFiles, FailWithTheirKind) {
  GetParam().make(file_, folder_.Path());
  EXPECT_EQ(KindOfOpening(file_), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqliteBadFiles,
    ::testing::Values(
        BadFile{"not_a_database",
                [](const auto& file, const auto&) {
                  std::ofstream(file, std::ios::binary) << std::string(5000, 'x');
                },
                SqliteError::Kind::Corrupt},
        BadFile{"a_folder",
                [](const auto& file, const auto&) { std::filesystem::create_directory(file); },
                SqliteError::Kind::Unreadable},
        // A link is not followed: it could point anywhere the user may write.
        BadFile{"a_link",
                [](const auto& file, const auto& folder) {
                  sql::Database elsewhere(folder / "elsewhere.db");
                  std::filesystem::create_symlink(folder / "elsewhere.db", file);
                },
                SqliteError::Kind::Unreadable},
        BadFile{"no_folder",
                [](const auto&, const auto& folder) { std::filesystem::remove_all(folder); },
                SqliteError::Kind::Other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteDatabase, TransactionsCommitOrLeaveNothing) {
  sql::Database database(file_);
  database.Execute("CREATE TABLE t(x TEXT)");
  {
    sql::Transaction kept(database);
    sql::Statement(database, "INSERT INTO t VALUES(?1)").Bind(1, "kept").Run();
    kept.Commit();
  }
  {
    sql::Transaction dropped(database);
    sql::Statement(database, "INSERT INTO t VALUES(?1)").Bind(1, "dropped").Run();
  }
  sql::Statement all(database, "SELECT x FROM t");
  ASSERT_TRUE(all.Step());
  EXPECT_EQ(all.Text(0), "kept");
  EXPECT_FALSE(all.Step());
}

TEST_F(SqliteDatabase, ASizeCapFailsWritesAsFull) {
  sql::Database database(file_, {.maxPageCount = 4});
  database.Execute("CREATE TABLE t(x TEXT)");
  sql::Statement insert(database, "INSERT INTO t VALUES(?1)");
  const std::string big(3000, 'x');
  std::optional<SqliteError::Kind> kind;
  for (int i = 0; i < 20 && !kind; ++i) {
    try {
      insert.Bind(1, big).Run();
      insert.Reset();
    } catch (const SqliteError& error) {
      kind = error.What();
    }
  }
  EXPECT_EQ(kind, SqliteError::Kind::Full);
}

// Another program's connection to the same file, left in SQLite's default rollback-journal mode:
// one that opened a new file a moment before us and has not turned it to WAL yet.
class OtherProgram {
 public:
  explicit OtherProgram(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &handle_), SQLITE_OK);
  }
  ~OtherProgram() { sqlite3_close(handle_); }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  void Execute(const char* sql) {
    EXPECT_EQ(sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(handle_);
  }

 private:
  sqlite3* handle_ = nullptr;
};

std::string JournalMode(sql::Database& database) {
  sql::Statement mode(database, "PRAGMA journal_mode");
  return mode.Step() ? mode.Text(0) : std::string();
}

// Turning the file to WAL needs it for a moment to itself; while another program writes, SQLite
// says "busy" at once instead of waiting. Opening waits like any other statement: it succeeds
// once the other program is done within the busy time limit, and fails as Busy after it.
TEST_F(SqliteDatabase, OpeningWaitsForAnotherProgramWritingTheFile) {
  OtherProgram other(file_);
  other.Execute("BEGIN IMMEDIATE");
  EXPECT_EQ(KindOfOpening(file_, {.busyTimeout = std::chrono::milliseconds(50)}),
            SqliteError::Kind::Busy);

  std::future<std::string> opened = std::async(std::launch::async, [this] {
    sql::Database database(file_, {.busyTimeout = std::chrono::seconds(30)});
    return JournalMode(database);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  other.Execute("ROLLBACK");
  EXPECT_EQ(opened.get(), "wal");
}

}  // namespace
