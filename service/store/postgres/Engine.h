#pragma once

// The shared engine: a PostgreSQL database that any number of service processes use at once.
// Each worker has a connection of its own. Ordering and tie-breaks are those of the SQLite
// engine, so both answer alike.

#include <memory>
#include <string>

#include "service/store/Store.h"
#include "service/store/postgres/Connection.h"
#include "service/store/postgres/Listener.h"
#include "service/store/postgres/ReleaseStore.h"
#include "service/store/postgres/ThrottleStore.h"

namespace korvana::service::postgres {

class MemberStore final : public service::MemberStore {
 public:
  explicit MemberStore(Connection& connection) : db_(connection) {}

  std::optional<std::int64_t> Create(const StoredMember& member) override;
  std::optional<StoredMember> FindByUsername(std::string_view username) override;
  std::optional<StoredMember> FindById(std::int64_t id) override;
  void SetChatEnabled(std::int64_t id, bool enabled) override;
  void SetPasswordHash(std::int64_t id, const std::string& oldHash,
                       const std::string& newHash) override;
  void AddSession(std::string_view tokenDigest, std::int64_t memberId, std::time_t now) override;
  void PruneSessions(std::int64_t memberId, int keep, std::time_t unusedSince) override;
  std::optional<std::int64_t> MemberOfSession(std::string_view tokenDigest, std::time_t now,
                                              std::int64_t idleSeconds) override;
  void MarkSeen(std::int64_t id, std::time_t now) override;
  std::int64_t CountSeenSince(std::time_t since) override;
  std::int64_t Count() override;

 private:
  // Tells the sessions whose token digests a deletion returned (first column).
  void TellEnded(const Result& ended);

  Connection& db_;
};

class TaskStore final : public service::TaskStore {
 public:
  // The hall, newest first: $1 the most tasks to read, $2 the one price of the filter.
  static constexpr const char* kHallSql =
      "SELECT t.id, t.created_at, t.note, t.price, t.owner_id, m.username, m.qq, m.chat_enabled "
      "FROM tasks t JOIN members m ON m.id = t.owner_id "
      "ORDER BY t.created_at DESC, t.id DESC LIMIT $1::bigint";
  static constexpr const char* kHallByPriceSql =
      "SELECT t.id, t.created_at, t.note, t.price, t.owner_id, m.username, m.qq, m.chat_enabled "
      "FROM task_prices p JOIN tasks t ON t.id = p.task_id JOIN members m ON m.id = t.owner_id "
      "WHERE p.price = $2 ORDER BY t.created_at DESC, t.id DESC LIMIT $1::bigint";

  explicit TaskStore(Connection& connection) : db_(connection) {}

  // Also counts the hall's version up, in the same transaction.
  std::int64_t Publish(std::int64_t ownerId, std::string_view price, std::string_view note,
                       std::time_t now) override;
  void VisitList(std::string_view price, int newest,
                 const std::function<bool(const ListedTask&)>& visit) override;
  std::optional<StoredTask> Find(std::int64_t id) override;
  std::optional<std::int64_t> HallVersion() override;

 private:
  Connection& db_;
};

class TaskItemStore final : public service::TaskItemStore {
 public:
  explicit TaskItemStore(Connection& connection) : db_(connection) {}

  std::optional<std::int64_t> Add(std::int64_t memberId, std::int64_t taskId,
                                  std::time_t now) override;
  void VisitList(std::int64_t memberId, std::time_t from, std::time_t to,
                 const std::function<bool(const StoredTaskItem&)>& visit) override;
  std::optional<std::int64_t> OwnerOf(std::int64_t itemId) override;
  void Edit(std::int64_t itemId, std::string_view price, std::string_view note) override;
  void SetStatus(std::int64_t itemId, int status) override;
  void Remove(std::int64_t itemId) override;

 private:
  Connection& db_;
};

class ChatStore final : public service::ChatStore {
 public:
  explicit ChatStore(Connection& connection) : db_(connection) {}

  void Send(std::int64_t senderId, std::int64_t receiverId, std::int64_t taskId,
            std::string_view content, std::time_t now) override;
  std::vector<StoredMessage> Undelivered(std::int64_t receiverId, int most) override;
  void MarkDelivered(std::int64_t receiverId, std::int64_t lastId) override;
  int DeleteDelivered(std::time_t sentBefore, int most) override;
  bool SharesDelivery() const override { return true; }
  bool ClaimDelivery(std::int64_t receiverId, std::time_t now, std::time_t expires) override;
  void ReleaseDelivery(std::int64_t receiverId) override;

 private:
  Connection& db_;
};

class QuotaStore final : public service::QuotaStore {
 public:
  explicit QuotaStore(Connection& connection) : db_(connection) {}

  bool Take(const Quota& quota, std::string_view subject, std::time_t now) override;
  void Prune(std::time_t now) override;

 private:
  Connection& db_;
};

class PostgresConnection final : public StoreConnection {
 public:
  PostgresConnection(std::string url, StoreEvents* events)
      : db_(std::move(url)),
        members_(db_),
        tasks_(db_),
        taskItems_(db_),
        chat_(db_),
        quotas_(db_),
        throttle_(db_),
        releases_(db_) {
    db_.Events().Watch(events);
  }

  service::MemberStore& Members() override { return members_; }
  service::TaskStore& Tasks() override { return tasks_; }
  service::TaskItemStore& TaskItems() override { return taskItems_; }
  service::ChatStore& Chat() override { return chat_; }
  service::QuotaStore& Quotas() override { return quotas_; }

  void Begin() override { db_.Begin(); }
  void Commit() override { db_.Commit(); }
  void Rollback() noexcept override { db_.Rollback(); }
  service::ThrottleStore& Throttle() override { return throttle_; }
  // The migration's advisory lock, held by the session: set-up work and migrations of every
  // process run one at a time.
  void BeginSetUp() override;
  void EndSetUp() noexcept override;

  service::ReleaseStore& Releases() override { return releases_; }

  Connection& Handle() { return db_; }

 private:
  Connection db_;
  MemberStore members_;
  TaskStore tasks_;
  TaskItemStore taskItems_;
  ChatStore chat_;
  QuotaStore quotas_;
  ThrottleStore throttle_;
  ReleaseStore releases_;
};

class Engine final : public StoreEngine {
 public:
  // A libpq connection URL; its password, if any, is never shown (Description). A password is
  // better kept out of the URL: libpq reads PGPASSWORD or the PGPASSFILE file.
  explicit Engine(std::string url) : url_(std::move(url)) {}

  std::unique_ptr<StoreConnection> Connect() override;
  // Several processes may start at once: one migrates, the others wait for it (an advisory
  // lock held by the migrating transaction).
  void Migrate(StoreConnection& connection) override;
  std::string Description() const override { return "PostgreSQL " + RedactedUrl(url_); }
  // Starts the Listener, which hears what every process commits.
  void Watch(StoreEvents& events) override;

  static int VersionOf(Connection& connection);
  // Gathers the statistics of the hall's tables where they hold rows but have none.
  static void AnalyzeWhereNeeded(Connection& connection);
  // The URL with any password replaced by "***".
  static std::string RedactedUrl(const std::string& url);

 private:
  std::string url_;
  StoreEvents* events_ = nullptr;
  std::unique_ptr<Listener> listener_;
};

}  // namespace korvana::service::postgres
