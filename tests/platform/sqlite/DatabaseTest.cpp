#include "platform/sqlite/Database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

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

std::optional<SqliteError::Kind> KindOfOpening(const std::filesystem::path& file) {
  try {
    sql::Database database(file);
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

}  // namespace
