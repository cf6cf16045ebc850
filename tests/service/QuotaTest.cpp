// Quotas of the creating requests: each allows so many requests per member (or address) and
// clock window, refuses the next with 429, holds across a restart and allows again in the next
// window. And a database of the version before them opens with everything it stored.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

constexpr int kLimit = 2;

class QuotaTest;

struct QuotaCase {
  const char* what;
  int ApiSettings::*quota;
  std::int64_t windowSeconds;
  // The request counted, made for the n-th time.
  std::function<int(QuotaTest&, int n)> request;
  // The same kind of request of another member or to another receiver, which the quota does
  // not count; none for the sign-ups, which all come from this test's one address.
  std::function<int(QuotaTest&)> other;
};

void PrintTo(const QuotaCase& c, std::ostream* out) { *out << c.what; }

class QuotaTest : public ServiceFixtureBase,
                  public ::testing::WithParamInterface<std::tuple<TestEngine, QuotaCase>> {
 protected:
  void SetUp() override {
    engine = std::get<0>(GetParam());
    ServiceFixtureBase::SetUp();
    if (IsSkipped() || HasFailure()) return;
    StartService();
    publisher = NewMember(u"13800000001");
    buyer = NewMember(u"13800000002");
    third = NewMember(u"13800000003");
    task = Publish(publisher, u"99", u"task");
    thirdsTask = Publish(third, u"99", u"task");
    // A day later every window is a new one: what the set-up did counts in none of them.
    start = Noon() + Quota::kDay;
    clock.Freeze(start);
    StopService();
    settings.*Case().quota = kLimit;
    StartService();
  }

 public:
  using ServiceFixtureBase::api;
  using ServiceFixtureBase::Status;

  const QuotaCase& Case() const { return std::get<1>(GetParam()); }

  TestMember publisher, buyer, third;
  std::u16string task, thirdsTask;
  std::time_t start = 0;
};

std::u16string Numbered(std::string prefix, int n) {
  prefix += std::to_string(n);
  return Utf8ToWide(prefix);
}

const QuotaCase kCases[] = {
    {"tasks per day", &ApiSettings::tasksPerDay, Quota::kDay,
     [](QuotaTest& t, int n) {
       return t.Status(api::PublishTask(t.api, t.publisher.token, u"1", Numbered("task ", n)));
     },
     [](QuotaTest& t) { return t.Status(api::PublishTask(t.api, t.third.token, u"1", u"n")); }},
    {"task items per day", &ApiSettings::taskItemsPerDay, Quota::kDay,
     [](QuotaTest& t, int) { return t.Status(api::AddTaskItem(t.api, t.buyer.token, t.task)); },
     [](QuotaTest& t) { return t.Status(api::AddTaskItem(t.api, t.third.token, t.task)); }},
    {"chat messages per minute", &ApiSettings::chatsPerMinute, Quota::kMinute,
     [](QuotaTest& t, int n) {
       return t.Status(
           api::SendChat(t.api, t.buyer.token, Numbered("m", n), t.publisher.id, t.task));
     },
     [](QuotaTest& t) {
       return t.Status(api::SendChat(t.api, t.third.token, u"m", t.publisher.id, t.task));
     }},
    {"chat messages per receiver and minute", &ApiSettings::chatsPerReceiverPerMinute,
     Quota::kMinute,
     [](QuotaTest& t, int n) {
       return t.Status(
           api::SendChat(t.api, t.buyer.token, Numbered("m", n), t.publisher.id, t.task));
     },
     [](QuotaTest& t) {
       return t.Status(api::SendChat(t.api, t.buyer.token, u"m", t.third.id, t.thirdsTask));
     }},
    {"sign-ups per address and hour", &ApiSettings::signUpsPerAddressPerHour, Quota::kHour,
     [](QuotaTest& t, int n) {
       return t.Status(api::SignUp(t.api, Numbered("139000000", 10 + n), u"secret", u"1", u"u"));
     },
     nullptr},
};

TEST_P(QuotaTest, AllowsItsLimitPerWindowAndHoldsAcrossARestart) {
  const QuotaCase& c = Case();
  int n = 0;
  for (; n < kLimit; ++n) EXPECT_EQ(c.request(*this, n), 200) << n;
  EXPECT_EQ(c.request(*this, n++), 429);
  if (c.other) {
    EXPECT_EQ(c.other(*this), 200) << "counted for its own member only";
  }
  StopService();
  StartService();
  EXPECT_EQ(c.request(*this, n++), 429) << "after a restart";
  clock.Freeze(start + c.windowSeconds);
  EXPECT_EQ(c.request(*this, n++), 200) << "in the next window";
}

INSTANTIATE_TEST_SUITE_P(
    EachQuota, QuotaTest, ::testing::Combine(EveryEngine(), ::testing::ValuesIn(kCases)),
    [](const ::testing::TestParamInfo<std::tuple<TestEngine, QuotaCase>>& info) {
      std::string name = std::get<1>(info.param).what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name + "_" + TestEngineName({std::get<0>(info.param), 0});
    });

// A refused request leaves nothing behind: no task, no item, no message.
TEST_P(QuotaTest, ARefusedRequestStoresNothing) {
  const QuotaCase& c = Case();
  const auto rows = [this] {
    return QueryColumn(
        "SELECT (SELECT count(*) FROM tasks) + (SELECT count(*) FROM task_items) + "
        "(SELECT count(*) FROM messages) + (SELECT count(*) FROM members)");
  };
  for (int n = 0; n < kLimit; ++n) ASSERT_EQ(c.request(*this, n), 200);
  const std::vector<std::string> before = rows();
  EXPECT_EQ(c.request(*this, kLimit), 429);
  EXPECT_EQ(rows(), before);
}

class MigrationTest : public ServiceFixture {};

// A database of the version before the quotas is brought up to date at the start and answers
// everything it stored exactly as before.
TEST_P(MigrationTest, TheVersionBeforeQuotasOpensWithEverythingAsStored) {
  settings.cacheHall = false;
  StartService();
  const TestMember publisher = NewMember(u"13800000001");
  const TestMember buyer = NewMember(u"13800000002");
  const std::u16string task = Publish(publisher, u"99,188", u"需求 & <note>");
  ASSERT_EQ(Status(api::AddTaskItem(api, buyer.token, task)), 200);
  ASSERT_EQ(Status(api::SendChat(api, buyer.token, u"你好", publisher.id, task)), 200);
  const auto answers = [&] {
    return std::vector<std::string>{Answer(api::ListTasks(api, u"")),
                                    Answer(api::GetProfile(api, buyer.token)),
                                    Answer(api::ListTaskItems(api, buyer.token, 0))};
  };
  const std::vector<std::string> before = answers();
  StopService();
  {
    // The tables and indexes as the version before left them.
    ExecuteSql(
        Sql("DROP TABLE login_failures; DROP TABLE login_peers; DROP TABLE releases;"
            "DROP TABLE quota_counts; DROP INDEX messages_delivered_age; PRAGMA user_version=3;",
            "DROP TABLE login_failures; DROP TABLE login_peers;"
            "DROP TABLE quota_counts; DROP INDEX messages_delivered_age; DROP TABLE hall_version;"
            "DROP TABLE delivery_claims; DROP TABLE releases;"
            "UPDATE schema_version SET version = 3;"));
  }
  StartService();
  EXPECT_EQ(answers(), before);
  const auto messages = ReadChatMessageList(Answer(api::GetMessages(api, publisher.token)));
  ASSERT_TRUE(messages && messages->size() == 1);
  EXPECT_EQ(messages->front().content, u"你好");
  EXPECT_EQ(Status(api::PublishTask(api, publisher.token, u"1", u"after")), 200);
  EXPECT_EQ(QueryColumn(Sql("PRAGMA user_version", "SELECT version FROM schema_version")),
            std::vector<std::string>{std::to_string(kStoreSchemaVersion)});
}

KORVANA_ON_EVERY_ENGINE(MigrationTest);

}  // namespace
}  // namespace korvana::service::test
