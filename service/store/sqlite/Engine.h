#pragma once

// The embedded engine: one SQLite file, written by one process. Each connection is its own
// SQLite connection in WAL mode; writers of other threads wait at the start of their write
// transaction (the busy time limit) and fail Busy beyond it.

#include <memory>
#include <string>

#include "service/store/Store.h"
#include "service/store/sqlite/ChatStore.h"
#include "service/store/sqlite/Database.h"
#include "service/store/sqlite/MemberStore.h"
#include "service/store/sqlite/QuotaStore.h"
#include "service/store/sqlite/ReleaseStore.h"
#include "service/store/sqlite/TaskItemStore.h"
#include "service/store/sqlite/TaskStore.h"
#include "service/store/sqlite/ThrottleStore.h"

namespace korvana::service::sqlite {

class Connection final : public StoreConnection {
 public:
  Connection(const std::string& path, StoreEvents* events)
      : database_(path),
        members_(database_),
        tasks_(database_),
        taskItems_(database_),
        chat_(database_),
        quotas_(database_),
        throttle_(database_),
        releases_(database_) {
    database_.Events().Watch(events);
  }

  service::MemberStore& Members() override { return members_; }
  service::TaskStore& Tasks() override { return tasks_; }
  service::TaskItemStore& TaskItems() override { return taskItems_; }
  service::ChatStore& Chat() override { return chat_; }
  service::QuotaStore& Quotas() override { return quotas_; }

  // BEGIN IMMEDIATE: taking the write lock at the start means a transaction never fails half
  // way because another connection wrote first; it waits at the start instead.
  void Begin() override { database_.Execute("BEGIN IMMEDIATE"); }
  void Commit() override {
    database_.Execute("COMMIT");
    database_.Events().Committed();
  }
  void Rollback() noexcept override;
  service::ThrottleStore& Throttle() override { return throttle_; }
  // A file has one service process, which does its set-up before it serves: there is nobody
  // to hold off.
  void BeginSetUp() override {}
  void EndSetUp() noexcept override {}

  service::ReleaseStore& Releases() override { return releases_; }

  Database& Handle() { return database_; }

 private:
  Database database_;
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
  explicit Engine(std::string path) : path_(std::move(path)) {}

  std::unique_ptr<StoreConnection> Connect() override;
  void Migrate(StoreConnection& connection) override;
  std::string Description() const override { return "SQLite file " + path_; }
  // The file has this one process: its connections' events are all there is to hear.
  void Watch(StoreEvents& events) override;

 private:
  std::string path_;
  StoreEvents* events_ = nullptr;
};

}  // namespace korvana::service::sqlite
