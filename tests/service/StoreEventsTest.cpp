// The events each engine tells its watcher: a change once it is committed and never before, none
// for what was rolled back, and the sessions a pruning ended, digests byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "service/StoreEngines.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

// What the watcher heard; the PostgreSQL engine's Listener tells from a thread of its own.
class Recorder final : public StoreEvents {
 public:
  void MailArrived(std::int64_t member) override {
    std::lock_guard guard(lock_);
    mail_.insert(member);
  }
  void SessionEnded(std::string_view tokenDigest) override {
    std::lock_guard guard(lock_);
    sessions_.emplace(tokenDigest);
  }
  void Hearing(bool hearing) override {
    std::lock_guard guard(lock_);
    hearing_ = hearing;
    changed_.notify_all();
  }

  bool HeardMail(std::int64_t member) {
    std::lock_guard guard(lock_);
    return mail_.count(member) != 0;
  }
  bool HeardEnded(const std::string& digest) {
    std::lock_guard guard(lock_);
    return sessions_.count(digest) != 0;
  }
  bool WaitUntilHearing() {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(10), [this] { return hearing_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::set<std::int64_t> mail_;
  std::set<std::string> sessions_;
  bool hearing_ = false;
};

class StoreEventsTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    if (IsSkipped() || HasFailure()) return;
    engine_ = OpenStoreEngine(Database());
    engine_->Watch(recorder_);
    store_ = engine_->Connect();
    engine_->Migrate(*store_);
    for (const char* name : {"13800000001", "13800000002", "13800000003", "13800000004"}) {
      StoredMember member;
      member.username = name;
      member.passwordHash = "hash";
      members_.push_back(store_->Members().Create(member).value());
    }
    task_ = store_->Tasks().Publish(members_[0], "1", "task", Noon());
  }

  void Send(std::int64_t receiver) {
    store_->Chat().Send(members_[0], receiver, task_, "hi", Noon());
  }

  // Declared first: the engine's Listener tells it until the engine is gone.
  Recorder recorder_;
  std::unique_ptr<StoreEngine> engine_;
  std::unique_ptr<StoreConnection> store_;
  std::vector<std::int64_t> members_;
  std::int64_t task_ = 0;
};

TEST_P(StoreEventsTest, MailIsToldOnceCommittedAndNeverWhenRolledBack) {
  EXPECT_TRUE(recorder_.WaitUntilHearing());
  Send(members_[1]);
  EXPECT_TRUE(recorder_.HeardMail(members_[1])) << "outside a transaction: at once";

  store_->Begin();
  Send(members_[2]);
  EXPECT_FALSE(recorder_.HeardMail(members_[2])) << "not committed yet";
  store_->Commit();
  EXPECT_TRUE(recorder_.HeardMail(members_[2])) << "at the commit";

  store_->Begin();
  Send(members_[3]);
  store_->Rollback();
  EXPECT_FALSE(recorder_.HeardMail(members_[3])) << "rolled back";
  store_->Begin();
  Send(members_[3]);
  store_->Commit();
  EXPECT_TRUE(recorder_.HeardMail(members_[3])) << "the connection goes on telling";
}

TEST_P(StoreEventsTest, TheSessionsAPruningEndedAreToldByDigest) {
  // Digests are any 32 bytes, NUL and high bytes among them.
  const auto digest = [](char first) {
    std::string bytes(32, '\0');
    bytes[0] = first;
    bytes[31] = '\xff';
    return bytes;
  };
  MemberStore& sessions = store_->Members();
  sessions.AddSession(digest('a'), members_[0], Noon() - 100);  // the member's older one
  sessions.AddSession(digest('b'), members_[0], Noon());
  sessions.AddSession(digest('c'), members_[1], Noon() - 5000);  // unused too long
  sessions.AddSession(digest('d'), members_[1], Noon());
  sessions.PruneSessions(members_[0], 1, Noon() - 1000);
  EXPECT_TRUE(recorder_.HeardEnded(digest('a')));
  EXPECT_TRUE(recorder_.HeardEnded(digest('c')));
  EXPECT_FALSE(recorder_.HeardEnded(digest('b')));
  EXPECT_FALSE(recorder_.HeardEnded(digest('d')));
  EXPECT_FALSE(sessions.MemberOfSession(digest('a'), Noon(), 100000));
  EXPECT_EQ(sessions.MemberOfSession(digest('b'), Noon(), 100000), members_[0]);
}

KORVANA_ON_EVERY_ENGINE(StoreEventsTest);

}  // namespace
}  // namespace korvana::service::test
