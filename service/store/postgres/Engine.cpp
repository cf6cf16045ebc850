#include "service/store/postgres/Engine.h"

#include <iterator>
#include <stdexcept>

namespace korvana::service::postgres {
namespace {

// kSteps[n] takes a database from version n to n + 1, as the SQLite engine's steps of the same
// number do, in PostgreSQL's types: integers are bigint, blobs bytea. Released steps are never
// changed; a new version appends one to both engines.
constexpr const char* kSteps[] = {
    R"sql(
    CREATE TABLE members (
      id bigserial PRIMARY KEY,
      username text NOT NULL,
      password_hash text NOT NULL,
      qq text NOT NULL,
      shop_url text NOT NULL,
      chat_enabled bigint NOT NULL DEFAULT 1,
      last_seen bigint NOT NULL DEFAULT 0
    );
    CREATE UNIQUE INDEX members_username ON members (lower(username COLLATE "C"));
    CREATE INDEX members_last_seen ON members (last_seen);
    CREATE TABLE sessions (
      token_digest bytea PRIMARY KEY,
      member_id bigint NOT NULL REFERENCES members (id),
      created_at bigint NOT NULL
    );
    CREATE TABLE tasks (
      id bigserial PRIMARY KEY,
      owner_id bigint NOT NULL REFERENCES members (id),
      price text NOT NULL,
      note text NOT NULL,
      created_at bigint NOT NULL
    );
    CREATE INDEX tasks_created ON tasks (created_at, id);
    CREATE TABLE task_prices (
      price text NOT NULL,
      task_id bigint NOT NULL REFERENCES tasks (id),
      PRIMARY KEY (price, task_id)
    );
    CREATE TABLE task_items (
      id bigserial PRIMARY KEY,
      member_id bigint NOT NULL REFERENCES members (id),
      task_id bigint NOT NULL REFERENCES tasks (id),
      price text NOT NULL,
      note text NOT NULL,
      status bigint NOT NULL DEFAULT 0,
      created_at bigint NOT NULL
    );
    CREATE INDEX task_items_member ON task_items (member_id, created_at);
    CREATE TABLE messages (
      id bigserial PRIMARY KEY,
      sender_id bigint NOT NULL REFERENCES members (id),
      receiver_id bigint NOT NULL REFERENCES members (id),
      task_id bigint NOT NULL REFERENCES tasks (id),
      content text NOT NULL,
      created_at bigint NOT NULL,
      delivered bigint NOT NULL DEFAULT 0
    );
    CREATE INDEX messages_undelivered ON messages (receiver_id, delivered, id);
    )sql",
    R"sql(
    ALTER TABLE sessions ADD COLUMN last_used bigint NOT NULL DEFAULT 0;
    UPDATE sessions SET last_used = created_at;
    CREATE INDEX sessions_last_used ON sessions (last_used);
    CREATE INDEX sessions_member ON sessions (member_id, last_used);
    )sql",
    // The hall's texts stay in the table: a note may be longer than an index entry can hold.
    R"sql(
    CREATE INDEX tasks_hall ON tasks (created_at, id);
    DROP INDEX tasks_created;
    )sql",
    // Besides the quotas, what the processes sharing the database share beyond the records: the
    // hall's version, which every publish counts up and every process reads before it answers
    // from its hall cache; and which poll of which process hands out a receiver's messages.
    R"sql(
    CREATE TABLE quota_counts (
      kind text NOT NULL,
      subject text NOT NULL,
      window_end bigint NOT NULL,
      used bigint NOT NULL,
      PRIMARY KEY (kind, subject, window_end)
    );
    CREATE INDEX messages_delivered_age ON messages (delivered, created_at);
    CREATE TABLE hall_version (version bigint NOT NULL);
    INSERT INTO hall_version VALUES (0);
    CREATE TABLE delivery_claims (
      receiver_id bigint PRIMARY KEY,
      expires_at bigint NOT NULL
    );
    )sql",
    // The log-in throttle's failure counts and the addresses each account logged in from, so
    // that every process counts the same guesses.
    R"sql(
    CREATE TABLE login_failures (
      subject text PRIMARY KEY,
      failures bigint NOT NULL,
      last_failure bigint NOT NULL,
      locked_until bigint NOT NULL
    );
    CREATE TABLE login_peers (
      account text NOT NULL,
      peer text NOT NULL,
      last_success bigint NOT NULL,
      PRIMARY KEY (account, peer)
    );
    )sql",
    // Releases of the client for the update server, published whole: the current one (the
    // highest seq) and the one before it. A program is stored as it is, not compressed (a built
    // program hardly shrinks), so that a node reads it in pieces without unpacking it whole for
    // each.
    R"sql(
    CREATE TABLE releases (
      seq bigserial PRIMARY KEY,
      version text NOT NULL,
      version_document bytea NOT NULL,
      program bytea NOT NULL,
      program_digest bytea NOT NULL,
      published_at bigint NOT NULL
    );
    ALTER TABLE releases ALTER COLUMN program SET STORAGE EXTERNAL;
    )sql",
};

static_assert(std::size(kSteps) == kStoreSchemaVersion);

// Taken by the migrating transaction, so that nodes starting together migrate one at a time;
// and by a session for its set-up work, which then waits for the migrations and they for it.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7043212245)";
constexpr const char* kSetUpLock = "SELECT pg_advisory_lock(7043212245)";
constexpr const char* kSetUpUnlock = "SELECT pg_advisory_unlock(7043212245)";

// The hall's tables that hold rows but have no statistics: a database restored from a dump or
// made from a template has none until autovacuum has counted enough changes of its own, which
// for a copy may be never. Without them the planner cannot tell that a hall has few publishers,
// and joins the publisher to every task with an index look-up of its own.
constexpr const char* kTablesWithoutStatistics = R"sql(
    SELECT t FROM unnest(ARRAY['tasks', 'members', 'task_prices']) AS t
    WHERE NOT EXISTS (SELECT 1 FROM pg_stats s
                      WHERE s.schemaname = current_schema() AND s.tablename = t)
      AND pg_relation_size(to_regclass(quote_ident(t))) > 0
    )sql";

}  // namespace

void PostgresConnection::BeginSetUp() { db_.Execute(kSetUpLock); }

void PostgresConnection::EndSetUp() noexcept {
  try {
    db_.Execute(kSetUpUnlock);
  } catch (...) {
    // The connection is gone, and with it the session's lock.
  }
}

std::unique_ptr<StoreConnection> Engine::Connect() {
  return std::make_unique<PostgresConnection>(url_, events_);
}

void Engine::Watch(StoreEvents& events) {
  listener_.reset();
  events_ = &events;
  listener_ = std::make_unique<Listener>(url_, events);
}

int Engine::VersionOf(Connection& connection) {
  connection.Execute("CREATE TABLE IF NOT EXISTS schema_version (version bigint NOT NULL)");
  const Result version = connection.Run("SELECT version FROM schema_version");
  return version.Rows() == 0 ? 0 : static_cast<int>(version.Integer(0, 0));
}

void Engine::AnalyzeWhereNeeded(Connection& connection) {
  const Result tables = connection.Run(kTablesWithoutStatistics);
  for (int row = 0; row < tables.Rows(); ++row) {
    // The names come from the list above, not from the database.
    const std::string analyze = "ANALYZE " + tables.Text(row, 0);
    connection.Execute(analyze.c_str());
  }
}

void Engine::Migrate(StoreConnection& store) {
  Connection& connection = static_cast<PostgresConnection&>(store).Handle();
  connection.Begin();
  try {
    connection.Execute(kMigrationLock);
    const int version = VersionOf(connection);
    if (version > kStoreSchemaVersion) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this service knows (" +
                               std::to_string(kStoreSchemaVersion) + ")");
    }
    for (int step = version; step < kStoreSchemaVersion; ++step) connection.Execute(kSteps[step]);
    if (version != kStoreSchemaVersion) {
      connection.Execute("DELETE FROM schema_version");
      connection.Run("INSERT INTO schema_version VALUES ($1::bigint)",
                     {std::int64_t{kStoreSchemaVersion}});
    }
    AnalyzeWhereNeeded(connection);
    connection.Commit();
  } catch (...) {
    connection.Rollback();
    throw;
  }
}

std::string Engine::RedactedUrl(const std::string& url) {
  std::string redacted = url;
  // postgresql://user:password@host...
  const std::size_t scheme = redacted.find("://");
  if (scheme != std::string::npos) {
    const std::size_t start = scheme + 3;
    const std::size_t at = redacted.find('@', start);
    const std::size_t slash = redacted.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const std::size_t colon = redacted.find(':', start);
      if (colon != std::string::npos && colon < at)
        redacted.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // ...?password=...&...
  for (std::size_t found = redacted.find("password="); found != std::string::npos;
       found = redacted.find("password=", found + 1)) {
    const std::size_t value = found + 9;
    if (found > 0 && redacted[found - 1] != '?' && redacted[found - 1] != '&') continue;
    const std::size_t end = redacted.find('&', value);
    redacted.replace(value, (end == std::string::npos ? redacted.size() : end) - value, "***");
  }
  return redacted;
}

}  // namespace korvana::service::postgres
