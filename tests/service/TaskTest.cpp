// The task hall's requests: publish, list with the price filter, one task.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/TextHelpers.h"
#include "service/api/TextLimits.h"
#include "service/store/postgres/Connection.h"
#include "service/store/postgres/Engine.h"
#include "service/store/sqlite/Database.h"
#include "service/store/sqlite/Schema.h"
#include "service/store/sqlite/Statement.h"
#include "service/store/sqlite/TaskStore.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

class TaskTest : public ServiceFixture {
 protected:
  std::vector<TaskRecord> Hall(const std::u16string& price) {
    return ReadTaskList(Answer(api::ListTasks(api, price))).value_or(std::vector<TaskRecord>{});
  }
  std::vector<std::u16string> HallNotes(const std::u16string& price) {
    std::vector<std::u16string> notes;
    for (const TaskRecord& task : Hall(price)) notes.push_back(task.note);
    return notes;
  }
};

// What only the SQLite engine has: its query plans and the files of its earlier versions.
class SqliteTaskTest : public TaskTest {};

// What only the PostgreSQL engine has: a server that each statement reaches in a round trip, and
// a planner that goes by the tables' statistics.
class PostgresTaskTest : public TaskTest {};

TEST_P(TaskTest, PublishNeedsATokenAndBothValues) {
  StartService();
  const TestMember member = NewMember(u"13800000001");
  EXPECT_EQ(Status(api::PublishTask(api, "", u"99", u"note")), 403);
  EXPECT_EQ(Status(api::PublishTask(api, std::string(64, '0'), u"99", u"note")), 403);
  EXPECT_EQ(Status(api::PublishTask(api, member.token, u"", u"note")), 400);
  EXPECT_EQ(Status(api::PublishTask(api, member.token, u"99", u"")), 400);
  EXPECT_TRUE(Hall(u"").empty());
  EXPECT_EQ(Status(api::PublishTask(api, member.token, u"99", u"note")), 200);
  EXPECT_EQ(Hall(u"").size(), 1u);
}

TEST_P(TaskTest, TheHallListsEveryFieldNewestFirst) {
  StartService();
  const TestMember owner = NewMember(u"13800000001", u"secret", u"555666");
  const std::u16string older = Publish(owner, u"99,188,208", u"older task");
  clock.Freeze(Noon() + 3600);
  const std::u16string newer = Publish(owner, u"50", u"newer task");
  const std::vector<TaskRecord> tasks = Hall(u"");
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].id, newer);
  EXPECT_EQ(tasks[1].id, older);
  const TaskRecord& task = tasks[1];
  EXPECT_EQ(task.createTime, FormatTimestamp(Noon()));
  EXPECT_EQ(task.note, u"older task");
  EXPECT_EQ(task.price, u"99,188,208");
  EXPECT_EQ(task.ownerUsername, u"13800000001");
  EXPECT_EQ(task.userId, owner.id);
  EXPECT_EQ(task.ownerQq, u"555666");
  EXPECT_EQ(tasks[0].createTime, FormatTimestamp(Noon() + 3600));
}

TEST_P(TaskTest, ThePriceFilterMatchesOneWholePriceOfTheList) {
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  Publish(owner, u"99,188,208", u"A");
  Publish(owner, u"9", u"B");
  Publish(owner, u"1880", u"C");
  Publish(owner, u"99", u"D");
  Publish(owner, u"20, 30，40", u"E");  // spaces and a full-width comma, as members type
  struct Case {
    std::u16string filter;
    std::vector<std::u16string> notes;
  };
  const Case cases[] = {
      {u"", {u"E", u"D", u"C", u"B", u"A"}},
      {u"99", {u"D", u"A"}},
      {u"188", {u"A"}},
      {u"208", {u"A"}},
      {u"9", {u"B"}},
      {u"1880", {u"C"}},
      {u"30", {u"E"}},
      {u"40", {u"E"}},
      {u"5", {}},
      {u"99,188", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HallNotes(c.filter), c.notes) << "filter " << WideToUtf8(c.filter);
  }
}

TEST_P(TaskTest, AnEmptyHallIsARootWithoutChildren) {
  StartService();
  const auto tasks = ReadTaskList(Answer(api::ListTasks(api, u"")));
  ASSERT_TRUE(tasks);
  EXPECT_TRUE(tasks->empty());
}

TEST_P(TaskTest, GetTaskByIdAnswersTheTaskOr404) {
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  const std::u16string id = Publish(owner, u"99", u"需要帮忙拍摄商品主图");
  const auto task = ReadTask(Answer(api::GetTask(api, id)));
  ASSERT_TRUE(task);
  EXPECT_EQ(task->note, u"需要帮忙拍摄商品主图");
  EXPECT_EQ(task->id, id);
  EXPECT_EQ(Status(api::GetTask(api, u"424242")), 404);
  EXPECT_EQ(Status(api::GetTask(api, u"1x")), 400);
}

TEST_P(TaskTest, ADemoPublisherWithoutChatShowsUserIdZero) {
  StartService(/*demo=*/true);
  const std::vector<TaskRecord> tasks = Hall(u"");
  ASSERT_GE(tasks.size(), 5u);
  int withoutChat = 0;
  for (const TaskRecord& task : tasks) {
    EXPECT_EQ(task.ownerUsername.size(), 11u);
    EXPECT_FALSE(task.ownerQq.empty());
    if (task.userId == u"0") {
      ++withoutChat;
      EXPECT_EQ(task.ownerUsername, u"15800001111");
    } else {
      const auto owner = ReadMember(Answer(api::GetUser(api, task.userId)));
      ASSERT_TRUE(owner);
      EXPECT_EQ(owner->username, task.ownerUsername);
    }
  }
  EXPECT_EQ(withoutChat, 1);
  EXPECT_FALSE(HallNotes(u"99").empty());
  // The demo members log in with the documented password.
  EXPECT_EQ(Status(api::LogIn(api, u"15800001111", u"demo1234")), 200);
}

TEST_P(TaskTest, TheHallListsTheNewestTasksOnly) {
  settings.hallTasks = 3;
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  for (int i = 0; i < 5; ++i) {
    clock.Freeze(Noon() + i);
    Publish(owner, i % 2 == 0 ? u"99,10" : u"99", Utf8ToWide("task " + std::to_string(i)));
  }
  EXPECT_EQ(HallNotes(u""), (std::vector<std::u16string>{u"task 4", u"task 3", u"task 2"}));
  EXPECT_EQ(HallNotes(u"99"), (std::vector<std::u16string>{u"task 4", u"task 3", u"task 2"}));
  EXPECT_EQ(HallNotes(u"10"), (std::vector<std::u16string>{u"task 4", u"task 2", u"task 0"}));
}

// A member publishing long tasks of characters that escape to five bytes each takes only a
// share of the hall, and the whole answer stays within its budget, ending with the newest tasks
// that fit.
TEST_P(TaskTest, TheHallKeepsEachMembersShareAndItsByteBudget) {
  settings.cacheHall = false;
  StartService();
  const TestMember honest = NewMember(u"13800000001");
  const TestMember hog = NewMember(u"13800000002");
  Publish(honest, u"1", u"a");
  Publish(honest, u"1", u"b");
  for (int i = 1; i <= 4; ++i) {
    Publish(hog, u"1", Utf8ToWide("h" + std::to_string(i)) + std::u16string(300, u'&'));
  }
  const std::string whole = Answer(api::ListTasks(api, u""));
  // The bytes up to the end of the n-th task, and the root's end tag.
  const auto firstTasks = [&whole](int n) {
    std::size_t end = 0;
    for (int i = 0; i < n; ++i) end = whole.find("</Task>", end) + 7;
    return end + std::string("</Tasks>").size();
  };
  const std::u16string hogNote = std::u16string(300, u'&');
  struct Case {
    const char* what;
    std::size_t answerBytes;
    int tasksPerMember;
    std::size_t bytesPerMember;
    std::vector<std::u16string> notes;
  };
  const Case cases[] = {
      {"no bound reached",
       whole.size(),
       4,
       1u << 20,
       {u"h4" + hogNote, u"h3" + hogNote, u"h2" + hogNote, u"h1" + hogNote, u"b", u"a"}},
      {"two tasks per member",
       whole.size(),
       2,
       1u << 20,
       {u"h4" + hogNote, u"h3" + hogNote, u"b", u"a"}},
      {"room for one long task per member", whole.size(), 4, 2000, {u"h4" + hogNote, u"b", u"a"}},
      {"a budget of exactly three tasks",
       firstTasks(3),
       4,
       1u << 20,
       {u"h4" + hogNote, u"h3" + hogNote, u"h2" + hogNote}},
      {"a budget a byte short of three tasks",
       firstTasks(3) - 1,
       4,
       1u << 20,
       {u"h4" + hogNote, u"h3" + hogNote}},
  };
  for (const Case& c : cases) {
    StopService();
    settings.answerBytes = c.answerBytes;
    settings.hallTasksPerMember = c.tasksPerMember;
    settings.hallBytesPerMember = c.bytesPerMember;
    StartService();
    const std::string answer = Answer(api::ListTasks(api, u""));
    EXPECT_LE(answer.size(), c.answerBytes) << c.what;
    EXPECT_EQ(HallNotes(u""), c.notes) << c.what;
  }
}

// The client's answer reader takes every child of the root as a record and every text as it
// stands: the exact bytes matter, not only what a reader makes of them.
TEST_P(TaskTest, TheHallAnswerHasExactlyTheseBytes) {
  StartService();
  const TestMember chatty = NewMember(u"13800000001", u"secret", u"555666");
  const TestMember quiet = NewMember(u"13800000002", u"secret", u"777888");
  OpenStore()->Members().SetChatEnabled(std::stoll(WideToUtf8(quiet.id)), false);
  Publish(chatty, u"99,188", u"白底图 & <场景图>\r\n三天内交图");
  clock.Freeze(Noon() + 61);
  Publish(quiet, u"20， 30", u"a\"b'c");
  clock.Freeze(Noon() + 86400 * 20);
  Publish(chatty, u"5", u"]]>");
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tasks>"
      "<Task><Id>3</Id><View_CreateTime>2024-06-09 12:00:00</View_CreateTime>"
      "<Note>]]&gt;</Note><Price>5</Price><View_OwnerUsername>13800000001</View_OwnerUsername>"
      "<View_UserId>1</View_UserId><OwnerQQ>555666</OwnerQQ></Task>"
      "<Task><Id>2</Id><View_CreateTime>2024-05-20 12:01:01</View_CreateTime>"
      "<Note>a\"b'c</Note><Price>20， 30</Price>"
      "<View_OwnerUsername>13800000002</View_OwnerUsername>"
      "<View_UserId>0</View_UserId><OwnerQQ>777888</OwnerQQ></Task>"
      "<Task><Id>1</Id><View_CreateTime>2024-05-20 12:00:00</View_CreateTime>"
      "<Note>白底图 &amp; &lt;场景图&gt;&#13;\n三天内交图</Note><Price>99,188</Price>"
      "<View_OwnerUsername>13800000001</View_OwnerUsername>"
      "<View_UserId>1</View_UserId><OwnerQQ>555666</OwnerQQ></Task>"
      "</Tasks>";
  EXPECT_EQ(Answer(api::ListTasks(api, u"")), expected);
}

// Answers kept by the hall cache are the bytes the database gives, whatever the hall holds and
// whichever filter is asked, the newest-tasks bound included.
TEST_P(TaskTest, CachedAndUncachedHallAnswersAreTheSameBytes) {
  settings.hallTasks = 3;
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  const TestMember other = NewMember(u"13800000002", u"secret", u"10001");
  const std::u16string filters[] = {u"", u"99", u"30", u"5", u"&"};
  const auto answers = [&] {
    std::vector<std::string> all;
    for (const std::u16string& filter : filters) all.push_back(Answer(api::ListTasks(api, filter)));
    return all;
  };
  const std::function<void()> states[] = {
      [] {},
      [&] {
        Publish(owner, u"99,30", u"拍摄主图 & 详情页");
        Publish(other, u"30", u"<b>");
      },
      [&] {
        for (int i = 0; i < 4; ++i) {
          clock.Freeze(Noon() + 60 * (i + 1));
          Publish(i % 2 == 0 ? other : owner, u"99", Utf8ToWide("task " + std::to_string(i)));
        }
      },
  };
  for (std::size_t state = 0; state < std::size(states); ++state) {
    states[state]();
    const std::vector<std::string> built = answers();
    EXPECT_EQ(answers(), built) << "from the cache, state " << state;
    StopService();
    settings.cacheHall = false;
    StartService();
    EXPECT_EQ(answers(), built) << "without the cache, state " << state;
    EXPECT_EQ(answers(), built) << "without the cache, asked again, state " << state;
    StopService();
    settings.cacheHall = true;
    StartService();
  }
}

// The whole hall comes newest first out of one index that holds every column it answers; a
// look-up of each task in the table would cost the uncached hall about a sixth of its speed.
TEST_P(SqliteTaskTest, TheWholeHallIsReadFromOneIndexAlone) {
  StartService();
  sqlite::Database database(DatabasePath().string());
  const std::string explain = std::string("EXPLAIN QUERY PLAN ") + sqlite::TaskStore::kHallSql;
  sqlite::Statement plan(database, explain.c_str());
  std::vector<std::string> steps;
  while (plan.Step()) steps.emplace_back(plan.TextView(3));
  EXPECT_EQ(steps, std::vector<std::string>{"SCAN tasks USING COVERING INDEX tasks_hall"});
}

// A database written before the hall had its own index is brought up to date at the start,
// and its hall answers exactly as it did.
TEST_P(SqliteTaskTest, AnOlderDatabaseGetsTheHallIndexAndKeepsItsHall) {
  settings.cacheHall = false;
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  for (int i = 0; i < 4; ++i) {
    clock.Freeze(Noon() + 60 * (i % 2));  // equal times too, ordered by id
    Publish(owner, i % 2 == 0 ? u"99,10" : u"10", Utf8ToWide("task " + std::to_string(i)));
  }
  const std::string whole = Answer(api::ListTasks(api, u""));
  const std::string filtered = Answer(api::ListTasks(api, u"10"));
  StopService();
  {
    // The tables and indexes as the version before left them.
    sqlite::Database database(DatabasePath().string());
    database.Execute(
        "DROP INDEX tasks_hall; CREATE INDEX tasks_created ON tasks(created_at, id);"
        "DROP TABLE login_failures; DROP TABLE login_peers; DROP TABLE releases;"
        "DROP TABLE quota_counts; DROP INDEX messages_delivered_age; PRAGMA user_version=2;");
  }
  StartService();
  EXPECT_EQ(Answer(api::ListTasks(api, u"")), whole);
  EXPECT_EQ(Answer(api::ListTasks(api, u"10")), filtered);
  sqlite::Database database(DatabasePath().string());
  EXPECT_EQ(sqlite::Schema::VersionOf(database), sqlite::Schema::kCurrentVersion);
  sqlite::Statement indexes(database,
                            "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                            "WHERE type = 'index' AND tbl_name = 'tasks' ORDER BY name)");
  ASSERT_TRUE(indexes.Step());
  EXPECT_EQ(indexes.TextView(0), "tasks_hall");
}

// A hall answer built from the database is one statement; the cache adds the hall's version,
// read before each answer, and nothing else.
TEST_P(PostgresTaskTest, TheHallCostsOneRoundTripAndTheCacheOneForItsVersion) {
  constexpr int kRequests = 10;
  // A worker's first use of a statement prepares it, a round trip more: once for each of the
  // service's workers at most.
  constexpr std::int64_t kPreparations = 2;
  struct Case {
    const char* what;
    bool cacheHall;
    bool publishFirst;
    std::int64_t roundTrips;
  };
  const Case cases[] = {
      {"without the cache", false, false, kRequests},
      {"without the cache, after a publish", false, true, kRequests},
      {"from the cache", true, false, kRequests},
      {"from the cache, after a publish", true, true, kRequests + 1},
  };
  // The service's listening connection makes round trips of its own as it starts: the counting
  // waits until it listens, and the next start until the last one's has gone.
  const auto waitForListeners = [this](const std::string& count) {
    const std::string listening =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = current_schema() "
        "AND query LIKE 'LISTEN%'";
    for (int wait = 0; wait < 500 && QueryColumn(listening) != std::vector<std::string>{count};
         ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(QueryColumn(listening), std::vector<std::string>{count});
  };
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  Publish(owner, u"99", u"task");
  std::size_t published = 1;
  for (const Case& c : cases) {
    StopService();
    waitForListeners("0");
    settings.cacheHall = c.cacheHall;
    StartService();
    waitForListeners("1");
    // The first requests also do the service's hourly housekeeping.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(Hall(u"").size(), published) << c.what;
    if (c.publishFirst) {
      // Not through Publish, which reads the hall afterwards.
      ASSERT_EQ(Status(api::PublishTask(api, owner.token, u"50", u"task")), 200);
      ++published;
    }
    const std::int64_t before = postgres::RoundTrips();
    for (int i = 0; i < kRequests; ++i) ASSERT_EQ(Hall(u"").size(), published) << c.what;
    const std::int64_t trips = postgres::RoundTrips() - before;
    EXPECT_GE(trips, c.roundTrips) << c.what;
    EXPECT_LE(trips, c.roundTrips + kPreparations) << c.what;
  }
}

// A database restored from a dump or copied from a template has no statistics, and autovacuum
// may take long to gather them: the service gathers them as it starts. With them the hall
// looks each publisher up once rather than once for each of his tasks.
TEST_P(PostgresTaskTest, TheHallLooksUpEachPublisherOnceInADatabaseWithoutStatistics) {
  StartService();
  const std::vector<TestMember> owners = {NewMember(u"13800000001"), NewMember(u"13800000002")};
  ExecuteSql(
      "INSERT INTO tasks (owner_id, price, note, created_at) SELECT CASE WHEN g % 2 = 0 THEN " +
      WideToUtf8(owners[0].id) + " ELSE " + WideToUtf8(owners[1].id) +
      " END, '99', 'task ' || g, 1700000000 + g FROM generate_series(1, 200) AS g");
  StopService();
  const std::string statistics =
      "SELECT DISTINCT tablename FROM pg_stats WHERE schemaname = current_schema() "
      "AND tablename IN ('tasks', 'members') ORDER BY tablename";
  ExecuteSql(
      "DELETE FROM pg_statistic WHERE starelid IN ('tasks'::regclass, 'members'::regclass, "
      "'task_prices'::regclass)");
  ASSERT_TRUE(QueryColumn(statistics).empty());
  StartService();
  EXPECT_EQ(QueryColumn(statistics), (std::vector<std::string>{"members", "tasks"}));
  EXPECT_EQ(Hall(u"").size(), 200u);

  // The plan that the service's prepared statement settles on: the generic one.
  ExecuteSql(std::string("SET plan_cache_mode = force_generic_plan; PREPARE hall(bigint) AS ") +
             postgres::TaskStore::kHallSql);
  const std::vector<std::string> plan =
      QueryColumn("EXPLAIN (ANALYZE, COSTS OFF, TIMING OFF, SUMMARY OFF) EXECUTE hall(4000)");
  ExecuteSql("DEALLOCATE hall; RESET plan_cache_mode");
  std::string shown;
  int memberScans = 0;
  for (const std::string& step : plan) {
    shown += step + "\n";
    if (step.find(" on members ") == std::string::npos) continue;
    ++memberScans;
    const std::size_t loops = step.find("loops=");
    ASSERT_NE(loops, std::string::npos) << shown;
    EXPECT_LE(std::stoi(step.substr(loops + 6)), 2) << shown;
  }
  EXPECT_EQ(memberScans, 1) << shown;
}

// Texts longer than the service keeps are refused whole, on publishing and on editing.
TEST_P(TaskTest, TextsLongerThanTheirLimitsAreRefused) {
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  const std::u16string price(TextLimits::kPrice, u'9');
  // Three bytes each in UTF-8, and the rest in ASCII: exactly as long as the limit allows.
  const std::u16string note =
      std::u16string(TextLimits::kNote / 3, u'需') + std::u16string(TextLimits::kNote % 3, u'n');
  struct Case {
    const char* what;
    std::u16string price, note;
    int status;
  };
  const Case cases[] = {
      {"a price text too long", price + u"9", u"n", 400},
      {"a requirement text too long", u"1", note + u"n", 400},
      {"both at their limits", price, note, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Status(api::PublishTask(api, owner.token, c.price, c.note)), c.status) << c.what;
  }
  const std::vector<TaskRecord> tasks = Hall(u"");
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].note, note);
  ASSERT_EQ(Status(api::AddTaskItem(api, owner.token, tasks[0].id)), 200);
  const auto items = ReadTaskItemList(Answer(api::ListTaskItems(api, owner.token, 0)));
  ASSERT_TRUE(items && items->size() == 1);
  const std::u16string item = items->front().id;
  EXPECT_EQ(Status(api::EditTaskItem(api, owner.token, item, u"1", note + u"n")), 400);
  EXPECT_EQ(Status(api::EditTaskItem(api, owner.token, item, price + u"9", u"n")), 400);
  EXPECT_EQ(Status(api::EditTaskItem(api, owner.token, item, u"1", u"edited")), 200);
}

// The filter is part of the request; one far longer than any price matches nothing.
TEST_P(TaskTest, AFilterLongerThanAnyPriceMatchesNothing) {
  StartService();
  const TestMember owner = NewMember(u"13800000001");
  const std::u16string price(TextLimits::kPrice, u'9');
  Publish(owner, price, u"n");
  EXPECT_EQ(HallNotes(price), std::vector<std::u16string>{u"n"});
  EXPECT_TRUE(HallNotes(price + u"9").empty());
}

KORVANA_ON_EVERY_ENGINE(TaskTest);
INSTANTIATE_TEST_SUITE_P(Engines, SqliteTaskTest, ::testing::Values(TestEngine::Sqlite),
                         TestEngineName);
INSTANTIATE_TEST_SUITE_P(Engines, PostgresTaskTest, ::testing::Values(TestEngine::Postgres),
                         TestEngineName);

}  // namespace
}  // namespace korvana::service::test
