#include "service/store/sqlite/Schema.h"

#include <iterator>
#include <stdexcept>
#include <string>

#include "service/store/sqlite/Statement.h"
#include "service/store/sqlite/WriteTransaction.h"

namespace korvana::service::sqlite {
namespace {

// kSteps[n] takes a database from version n to n + 1. Released steps are never changed; a new
// version appends one.
constexpr const char* kSteps[] = {
    R"sql(
    CREATE TABLE members (
      id INTEGER PRIMARY KEY,
      username TEXT NOT NULL UNIQUE COLLATE NOCASE,
      password_hash TEXT NOT NULL,
      qq TEXT NOT NULL,
      shop_url TEXT NOT NULL,
      chat_enabled INTEGER NOT NULL DEFAULT 1,
      last_seen INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX members_last_seen ON members(last_seen);
    CREATE TABLE sessions (
      token_digest BLOB PRIMARY KEY,
      member_id INTEGER NOT NULL REFERENCES members(id),
      created_at INTEGER NOT NULL
    ) WITHOUT ROWID;
    CREATE TABLE tasks (
      id INTEGER PRIMARY KEY,
      owner_id INTEGER NOT NULL REFERENCES members(id),
      price TEXT NOT NULL,
      note TEXT NOT NULL,
      created_at INTEGER NOT NULL
    );
    CREATE INDEX tasks_created ON tasks(created_at, id);
    CREATE TABLE task_prices (
      price TEXT NOT NULL,
      task_id INTEGER NOT NULL REFERENCES tasks(id),
      PRIMARY KEY (price, task_id)
    ) WITHOUT ROWID;
    CREATE TABLE task_items (
      id INTEGER PRIMARY KEY,
      member_id INTEGER NOT NULL REFERENCES members(id),
      task_id INTEGER NOT NULL REFERENCES tasks(id),
      price TEXT NOT NULL,
      note TEXT NOT NULL,
      status INTEGER NOT NULL DEFAULT 0,
      created_at INTEGER NOT NULL
    );
    CREATE INDEX task_items_member ON task_items(member_id, created_at);
    CREATE TABLE messages (
      id INTEGER PRIMARY KEY,
      sender_id INTEGER NOT NULL REFERENCES members(id),
      receiver_id INTEGER NOT NULL REFERENCES members(id),
      task_id INTEGER NOT NULL REFERENCES tasks(id),
      content TEXT NOT NULL,
      created_at INTEGER NOT NULL,
      delivered INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX messages_undelivered ON messages(receiver_id, delivered, id);
    )sql",
    // Sessions end after a while without use, and a member keeps a bounded number.
    R"sql(
    ALTER TABLE sessions ADD COLUMN last_used INTEGER NOT NULL DEFAULT 0;
    UPDATE sessions SET last_used = created_at;
    CREATE INDEX sessions_last_used ON sessions(last_used);
    CREATE INDEX sessions_member ON sessions(member_id, last_used);
    )sql",
    // The hall reads its tasks newest first from one index that holds every column it answers,
    // without looking each task up in the table.
    R"sql(
    CREATE INDEX tasks_hall ON tasks(created_at, id, owner_id, price, note);
    DROP INDEX tasks_created;
    )sql",
    // Quotas of creating requests, counted per kind, member or address, and clock window; and
    // delivered messages found by age, to delete them once they are old.
    R"sql(
    CREATE TABLE quota_counts (
      kind TEXT NOT NULL,
      subject TEXT NOT NULL,
      window_end INTEGER NOT NULL,
      used INTEGER NOT NULL,
      PRIMARY KEY (kind, subject, window_end)
    ) WITHOUT ROWID;
    CREATE INDEX messages_delivered_age ON messages(delivered, created_at);
    )sql",
    // The log-in throttle's failure counts and the addresses each account logged in from.
    R"sql(
    CREATE TABLE login_failures (
      subject TEXT PRIMARY KEY,
      failures INTEGER NOT NULL,
      last_failure INTEGER NOT NULL,
      locked_until INTEGER NOT NULL
    ) WITHOUT ROWID;
    CREATE TABLE login_peers (
      account TEXT NOT NULL,
      peer TEXT NOT NULL,
      last_success INTEGER NOT NULL,
      PRIMARY KEY (account, peer)
    ) WITHOUT ROWID;
    )sql",
    // Releases of the client for the update server, published whole: the current one (the
    // highest seq) and the one before it. seq is the rowid: it only grows, since the highest is
    // never deleted.
    R"sql(
    CREATE TABLE releases (
      seq INTEGER PRIMARY KEY,
      version TEXT NOT NULL,
      version_document BLOB NOT NULL,
      program BLOB NOT NULL,
      program_digest BLOB NOT NULL,
      published_at INTEGER NOT NULL
    );
    )sql",
};

static_assert(std::size(kSteps) == Schema::kCurrentVersion);

void SetVersion(Database& database, int version) {
  // PRAGMA takes no bound parameters; the value is our own integer.
  database.Execute(("PRAGMA user_version=" + std::to_string(version)).c_str());
}

}  // namespace

int Schema::VersionOf(Database& database) {
  Statement pragma(database, "PRAGMA user_version");
  return pragma.Step() ? static_cast<int>(pragma.Integer(0)) : 0;
}

void Schema::Migrate(Database& database) {
  WriteTransaction transaction(database);
  const int version = VersionOf(database);
  if (version > kCurrentVersion) {
    throw std::runtime_error("the database has schema version " + std::to_string(version) +
                             ", newer than this service knows (" + std::to_string(kCurrentVersion) +
                             ")");
  }
  for (int step = version; step < kCurrentVersion; ++step) database.Execute(kSteps[step]);
  if (version != kCurrentVersion) SetVersion(database, kCurrentVersion);
  transaction.Commit();
}

}  // namespace korvana::service::sqlite
