// Several service processes on one PostgreSQL database answer as one does: two nodes in one
// test, each with its own workers, connections and caches, on one schema and one clock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "platform/sys/FileVersion.h"
#include "service/DemoData.h"
#include "service/StoreEngines.h"
#include "service/api/Clock.h"
#include "service/api/ReleasePublisher.h"
#include "service/store/postgres/Connection.h"
#include "tests/fixtures/InProcessService.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/service/RawHttp.h"
#include "tests/service/ReleaseFolders.h"
#include "tests/service/TestDatabase.h"

namespace korvana::service::test {
namespace {

struct Member {
  std::string token;
  std::u16string id;
};

class ClusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = TestDatabase::Create();
    if (!database_) GTEST_SKIP() << TestDatabase::kSkipReason;
    std::time_t noon = 0;
    Clock::ParseLocal("2024-05-20 12:00:00", noon);
    clock_.Freeze(noon);
    settings.chatsPerMinute = settings.chatsPerReceiverPerMinute = 100000;
    settings.tasksPerDay = 3;
    for (auto& node : nodes_) node = Start();
    a = nodes_[0]->ApiUrl();
    b = nodes_[1]->ApiUrl();
    publisher = NewMember(a, u"13800000001");
    buyer = NewMember(b, u"13800000002");
    task = PublishAndFind(a, publisher, u"99", u"task");
  }

  std::unique_ptr<korvana::test::InProcessService> Start() {
    korvana::test::ServiceSetup setup;
    setup.database = database_->Url();
    setup.api = settings;
    return std::make_unique<korvana::test::InProcessService>(setup, &clock_);
  }

  static int Status(const Request& request) {
    std::string answer;
    return Perform(request, answer);
  }
  static std::string Answer(const Request& request) {
    std::string answer;
    EXPECT_EQ(Perform(request, answer), 200) << request.url;
    return answer;
  }

  static Member NewMember(const std::string& api, const std::u16string& account) {
    EXPECT_EQ(Status(api::SignUp(api, account, u"secret", u"1", u"u")), 200);
    const auto login = ReadLoginAnswer(Answer(api::LogIn(api, account, u"secret")));
    return login ? Member{login->token, login->id} : Member{};
  }

  static std::u16string PublishAndFind(const std::string& api, const Member& owner,
                                       const std::u16string& price, const std::u16string& note) {
    EXPECT_EQ(Status(api::PublishTask(api, owner.token, price, note)), 200);
    const auto tasks =
        ReadTaskList(Answer(api::ListTasks(api, u""))).value_or(std::vector<TaskRecord>{});
    return tasks.empty() ? std::u16string() : tasks.front().id;
  }

  static std::vector<ChatMessageRecord> Messages(const std::string& api, const Member& member) {
    return ReadChatMessageList(Answer(api::GetMessages(api, member.token)))
        .value_or(std::vector<ChatMessageRecord>{});
  }

  std::unique_ptr<TestDatabase> database_;
  Clock clock_;
  ApiSettings settings;
  std::unique_ptr<korvana::test::InProcessService> nodes_[2];
  std::string a, b;
  Member publisher, buyer;
  std::u16string task;
};

// Polls of one member reach both nodes at once while messages keep coming: each message comes
// out exactly once between them. With a claim of one process only, a poll of the other node
// would hand out what the first has on its way.
TEST_F(ClusterTest, EachMessageIsHandedOutOnceAcrossNodes) {
  constexpr int kMessages = 60;
  std::mutex lock;
  std::map<std::u16string, int> seen;
  std::atomic<int> total{0};
  std::atomic<bool> sending{true};
  const auto poll = [&](const std::string& api) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((sending || total < kMessages) && std::chrono::steady_clock::now() < deadline) {
      for (const ChatMessageRecord& message : Messages(api, publisher)) {
        std::lock_guard<std::mutex> guard(lock);
        ++seen[message.content];
        ++total;
      }
    }
  };
  std::vector<std::thread> pollers;
  for (const std::string& api : {a, b, a, b}) pollers.emplace_back(poll, api);
  for (int i = 0; i < kMessages; ++i) {
    const std::string& via = i % 2 == 0 ? a : b;
    EXPECT_EQ(Status(api::SendChat(via, buyer.token, Utf8ToWide("m" + std::to_string(i)),
                                   publisher.id, task)),
              200);
  }
  sending = false;
  for (std::thread& poller : pollers) poller.join();
  EXPECT_EQ(total.load(), kMessages);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMessages));
  for (const auto& [content, count] : seen) EXPECT_EQ(count, 1) << WideToUtf8(content);
}

// A poll cut off on one node gives its claim back: the other node delivers the message.
TEST_F(ClusterTest, APollCutOffOnOneNodeIsDeliveredByTheOther) {
  ASSERT_EQ(Status(api::SendChat(b, buyer.token, u"不要丢", publisher.id, task)), 200);
  Socket socket = RawHttp::Connect(nodes_[0]->ApiHostPort());
  ASSERT_TRUE(socket.IsOpen());
  RawHttp::SendAndHangUp(
      socket, "GET /get-message?token=" + publisher.token + " HTTP/1.1\r\nHost: t\r\n\r\n");
  std::vector<ChatMessageRecord> received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (received.empty() && std::chrono::steady_clock::now() < deadline) {
    received = Messages(b, publisher);
    if (received.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"不要丢");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(Messages(a, publisher).empty()) << "delivered once";
  EXPECT_TRUE(Messages(b, publisher).empty()) << "delivered once";
}

// Both nodes keep the hall in their caches; a task published through one shows on the very
// next hall answer of the other.
TEST_F(ClusterTest, ATaskPublishedThroughOneNodeShowsOnTheOthersNextHall) {
  for (int round = 0; round < 2; ++round) {
    const std::string& via = round == 0 ? a : b;
    const std::string& other = round == 0 ? b : a;
    const std::string before = Answer(api::ListTasks(other, u""));
    EXPECT_EQ(Answer(api::ListTasks(other, u"")), before) << "kept";
    const std::u16string note = Utf8ToWide("new " + std::to_string(round));
    ASSERT_EQ(Status(api::PublishTask(via, publisher.token, u"5", note)), 200);
    const auto hall = ReadTaskList(Answer(api::ListTasks(other, u"")));
    ASSERT_TRUE(hall && !hall->empty());
    EXPECT_EQ(hall->front().note, note) << "round " << round;
    const auto filtered = ReadTaskList(Answer(api::ListTasks(other, u"5")));
    ASSERT_TRUE(filtered && !filtered->empty());
    EXPECT_EQ(filtered->front().note, note) << "round " << round;
  }
}

// Quotas and presence live in the database: they count the requests of every node.
TEST_F(ClusterTest, QuotasAndPresenceCountAcrossNodes) {
  // The set-up published one task of the three a day allows.
  EXPECT_EQ(Status(api::PublishTask(b, publisher.token, u"1", u"second")), 200);
  EXPECT_EQ(Status(api::PublishTask(a, publisher.token, u"1", u"third")), 200);
  EXPECT_EQ(Status(api::PublishTask(b, publisher.token, u"1", u"fourth")), 429);
  EXPECT_EQ(Status(api::PublishTask(a, publisher.token, u"1", u"fourth")), 429);
  ASSERT_EQ(Status(api::UpdateUser(a, publisher.token)), 200);
  ASSERT_EQ(Status(api::UpdateUser(b, buyer.token)), 200);
  const std::string online = Answer(api::GetOnlineCount(a));
  EXPECT_NE(online.find(">2<"), std::string::npos) << online;
  EXPECT_EQ(Answer(api::GetOnlineCount(b)), online);
}

// The server drops the nodes' connections (as when it restarts): a node answers 503 to the
// requests that meet a lost connection, opens them again by itself and answers as before.
TEST_F(ClusterTest, NodesRecoverTheirConnectionsAfterTheServerDroppedThem) {
  const std::string hall = Answer(api::ListTasks(a, u""));
  database_->Execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
      database_->Schema() + "' AND pid <> pg_backend_pid()");
  for (const std::string& api : {a, b}) {
    // Each worker meets its lost connection once; the profile needs the database every time.
    std::map<int, int> statuses;
    int inARow = 0;
    std::string answer;
    for (int i = 0; i < 100 && inARow < 10; ++i) {
      const int status = Perform(api::GetProfile(api, publisher.token), answer);
      ++statuses[status];
      inARow = status == 200 ? inARow + 1 : 0;
    }
    EXPECT_GT(statuses[503], 0) << api << ": the lost connections were noticed";
    EXPECT_EQ(statuses.size(), 2u) << api << ": 200 and 503 only";
    EXPECT_EQ(inARow, 10) << api << ": recovered";
    EXPECT_NE(answer.find("13800000001"), std::string::npos);
  }
  EXPECT_EQ(Status(api::PublishTask(a, publisher.token, u"7", u"after")), 200);
  const auto tasks = ReadTaskList(Answer(api::ListTasks(b, u"")));
  ASSERT_TRUE(tasks && !tasks->empty());
  EXPECT_EQ(tasks->front().note, u"after");
}

// A connection lost inside a transaction fails that transaction Busy to the end, even where a
// caller went on after the first failure: the commit is not run on a connection opened afresh,
// where it would commit nothing and report success.
TEST_F(ClusterTest, ATransactionWhoseConnectionWasLostFailsAndCommitsNothing) {
  const auto store = OpenStoreEngine(database_->Url())->Connect();
  StoredMember member;
  member.username = "13800000009";
  member.passwordHash = "hash";
  store->Begin();
  ASSERT_TRUE(store->Members().Create(member));
  database_->Execute(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
      database_->Schema() + "' AND pid <> pg_backend_pid()");
  EXPECT_THROW(store->Members().Count(), StoreError) << "the loss shows";
  try {
    store->Commit();
    ADD_FAILURE() << "committed";
  } catch (const StoreError& failure) {
    EXPECT_TRUE(failure.IsBusy()) << failure.what();
  }
  store->Rollback();
  EXPECT_FALSE(store->Members().FindByUsername("13800000009")) << "on a fresh connection";
}

// The log-in throttle counts in the database: guesses spread over the nodes meet the limit one
// node sets, not that limit once per node.
class ClusterThrottleTest : public ClusterTest {
 protected:
  void SetUp() override {
    settings.failuresBeforeDelay = 100;  // no delays, only the lockout
    settings.failuresBeforeLockout = 4;
    settings.peerFactor = 100;
    settings.hashingPerOwner = 100;
    settings.hashingQueue = 100;
    ClusterTest::SetUp();
  }

  // A log-in of the publisher through the node, from a local address of 127.0.0.0/8 as another
  // peer would send it.
  int LogInFrom(int node, const std::string& address, const std::string& password) {
    Socket socket = RawHttp::Connect(nodes_[node]->ApiHostPort(), address);
    if (!socket.IsOpen()) return -1;
    RawHttp::Send(socket, "GET /user?username=13800000001&password=" + password +
                              " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    const int status = RawHttp::StatusOf(RawHttp::ReadToEnd(socket));
    socket.Close();
    return status;
  }
};

TEST_F(ClusterThrottleTest, GuessesThroughBothNodesLockOutAtTheCountOfOne) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(LogInFrom(i % 2, "127.0.0.2", "wrong"), 403) << i;
  EXPECT_EQ(LogInFrom(0, "127.0.0.3", "secret"), 429);
  EXPECT_EQ(LogInFrom(1, "127.0.0.3", "secret"), 429);
}

// The set-up logged the publisher in from 127.0.0.1, so attempts from there count under a key of
// their own, which a right password clears on whichever node it arrives.
TEST_F(ClusterThrottleTest, ARightPasswordThroughOneNodeClearsWhatTheOtherCounted) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LogInFrom(1, "127.0.0.1", "wrong"), 403);
  EXPECT_EQ(LogInFrom(0, "127.0.0.1", "secret"), 200);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LogInFrom(1, "127.0.0.1", "wrong"), 403) << "afresh " << i;
  EXPECT_EQ(LogInFrom(1, "127.0.0.1", "secret"), 200);
}

// Guesses sent at once through both nodes: each is counted before it is checked, and no two
// take the last count below the limit.
TEST_F(ClusterThrottleTest, ParallelGuessesThroughBothNodesGetNoMoreChecksThanTheLimit) {
  std::mutex lock;
  std::map<int, int> statuses;
  std::vector<std::thread> guesses;
  for (int i = 0; i < 20; ++i) {
    guesses.emplace_back([&, i] {
      const int status = LogInFrom(i % 2, "127.0.1." + std::to_string(i + 1), "wrong");
      std::lock_guard<std::mutex> guard(lock);
      ++statuses[status];
    });
  }
  for (std::thread& guess : guesses) guess.join();
  EXPECT_EQ(statuses, (std::map<int, int>{{403, 4}, {429, 16}}));
}

// Nodes started at once with --demo on one new database: one fills it, the others find it
// filled, and none fails to start.
TEST(ClusterDemoTest, NodesFillingOneNewDatabaseAtOnceFillItOnce) {
  const auto database = TestDatabase::Create();
  if (!database) GTEST_SKIP() << TestDatabase::kSkipReason;
  const auto engine = OpenStoreEngine(database->Url());
  engine->Migrate(*engine->Connect());
  constexpr int kNodes = 4;
  std::vector<std::unique_ptr<StoreConnection>> connections;
  for (int i = 0; i < kNodes; ++i) connections.push_back(engine->Connect());
  const PasswordHasher hasher(PasswordCost::Minimal);
  std::latch start(kNodes);
  std::atomic<int> filled{0};
  std::vector<std::thread> nodes;
  for (auto& connection : connections) {
    nodes.emplace_back([&, store = connection.get()] {
      start.arrive_and_wait();
      try {
        if (DemoData::FillIfEmpty(*store, hasher, 1716177600)) ++filled;
      } catch (const std::exception& failure) {
        ADD_FAILURE() << failure.what();
      }
    });
  }
  for (std::thread& node : nodes) node.join();
  EXPECT_EQ(filled.load(), 1);
  EXPECT_EQ(database->QueryColumn("SELECT count(*) FROM members"), std::vector<std::string>{"4"});
  EXPECT_EQ(database->QueryColumn("SELECT count(*) FROM tasks"), std::vector<std::string>{"6"});
  EXPECT_EQ(database->QueryColumn("SELECT count(*) FROM task_items"),
            std::vector<std::string>{"2"});
}

// Polls until messages come, or 10 s pass. Another node hears of a message asynchronously
// (its notice arrives after the commit): it is delivered by one of the node's next polls.
std::vector<ChatMessageRecord> NextMessages(const std::string& api, const Member& member) {
  std::vector<ChatMessageRecord> received;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (received.empty() && std::chrono::steady_clock::now() < deadline) {
    std::string answer;
    EXPECT_EQ(Perform(api::GetMessages(api, member.token), answer), 200);
    received = ReadChatMessageList(answer).value_or(std::vector<ChatMessageRecord>{});
    if (received.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return received;
}

// Waits (10 s at most) until both nodes listen for the other's notices.
void WaitForListeners(const TestDatabase& database) {
  const std::string count = "SELECT count(*) FROM pg_stat_activity WHERE application_name = '" +
                            database.Schema() + "' AND query LIKE 'LISTEN%'";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (database.QueryColumn(count) != std::vector<std::string>{"2"} &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(database.QueryColumn(count), std::vector<std::string>{"2"});
  // The node counts as hearing right after its LISTEN returned.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Empty polls are answered from memory: the session from the node's cache, the empty list from
// the member's mail mark. Only a message sent to the member sends a poll to the database again.
TEST_F(ClusterTest, EmptyPollsInTheSteadyStateMakeNoDatabaseRoundTrip) {
  WaitForListeners(*database_);
  // The first polls check the session and find the mailbox empty. A node hears, and counts its
  // listening connection's own round trips, a moment after its LISTEN shows on the server: the
  // steady state begins with the first round of polls that made no round trip (10 s at most).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (std::int64_t start = -1; start != postgres::RoundTrips();) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the polls never stop reading";
    start = postgres::RoundTrips();
    for (const std::string& api : {a, b}) EXPECT_TRUE(Messages(api, publisher).empty());
  }
  const std::int64_t before = postgres::RoundTrips();
  for (int i = 0; i < 20; ++i) {
    for (const std::string& api : {a, b}) EXPECT_TRUE(Messages(api, publisher).empty());
  }
  EXPECT_EQ(postgres::RoundTrips(), before);

  ASSERT_EQ(Status(api::SendChat(a, buyer.token, u"hello", publisher.id, task)), 200);
  const std::int64_t sent = postgres::RoundTrips();
  EXPECT_GT(sent, before) << "the counter counts";
  const std::vector<ChatMessageRecord> received = NextMessages(b, publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"hello");
  EXPECT_GT(postgres::RoundTrips(), sent) << "the poll after the message read the database";
}

// A message sent through one node is delivered by the other node's next polls, which until
// then answered from memory.
TEST_F(ClusterTest, AMessageSentThroughOneNodeRaisesTheMarkOnTheOther) {
  WaitForListeners(*database_);
  for (int round = 0; round < 3; ++round) {
    const std::string& via = round % 2 == 0 ? a : b;
    const std::string& other = round % 2 == 0 ? b : a;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Messages(other, publisher).empty());
    const std::u16string text = Utf8ToWide("m" + std::to_string(round));
    ASSERT_EQ(Status(api::SendChat(via, buyer.token, text, publisher.id, task)), 200);
    const std::vector<ChatMessageRecord> received = NextMessages(other, publisher);
    ASSERT_EQ(received.size(), 1u) << "round " << round;
    EXPECT_EQ(received[0].content, text);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(Messages(a, publisher).empty()) << "delivered once";
  EXPECT_TRUE(Messages(b, publisher).empty()) << "delivered once";
}

// While a node's listening connection is lost, what is sent goes unheard: once the node notices
// the loss, every member may have mail until his next read, so nothing sent meanwhile is missed.
TEST_F(ClusterTest, MessagesSentWhileTheListeningConnectionWasLostAreDelivered) {
  const auto killListeners = [this] {
    const std::string listeners = "FROM pg_stat_activity WHERE application_name = '" +
                                  database_->Schema() + "' AND query LIKE 'LISTEN%'";
    const std::vector<std::string> pids = database_->QueryColumn("SELECT pid " + listeners);
    ASSERT_EQ(pids.size(), 2u) << "both nodes' listeners";
    const std::string killed = "pid IN (" + pids[0] + ", " + pids[1] + ")";
    EXPECT_EQ(database_->QueryColumn("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE " +
                                     killed),
              (std::vector<std::string>{"t", "t"}));
    // A terminated backend stays in the view until it has gone: the new listeners are only
    // counted once the old ones are out of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (database_->QueryColumn("SELECT count(*) FROM pg_stat_activity WHERE " + killed) !=
               std::vector<std::string>{"0"} &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  WaitForListeners(*database_);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Messages(b, publisher).empty());
  // Written past the service, so that no node hears of it: as if sent while the nodes were deaf.
  database_->Execute(
      "INSERT INTO messages (sender_id, receiver_id, task_id, content, created_at) "
      "VALUES (" +
      WideToUtf8(buyer.id) + ", " + WideToUtf8(publisher.id) + ", " + WideToUtf8(task) +
      ", 'unheard', 0)");
  ASSERT_TRUE(Messages(b, publisher).empty()) << "the node answers from memory";
  // No poll comes while the node is deaf: the first comes once it listens again.
  killListeners();
  WaitForListeners(*database_);
  std::vector<ChatMessageRecord> received = NextMessages(b, publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"unheard");

  // Sent right as the connections go: heard by the listener once it is back, or read because
  // the loss raised every mark.
  WaitForListeners(*database_);
  for (int i = 0; i < 2; ++i) Messages(b, publisher);
  killListeners();
  ASSERT_EQ(Status(api::SendChat(a, buyer.token, u"during", publisher.id, task)), 200);
  received = NextMessages(b, publisher);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].content, u"during");
}

class ClusterSessionTest : public ClusterTest {
 protected:
  void SetUp() override {
    settings.sessionsPerMember = 1;
    ClusterTest::SetUp();
  }
};

// A session ended through one node (here the member's next log-in ends his older session) is
// refused at once by that node, and by the other as soon as its notice arrived, although both
// had it in their session caches.
TEST_F(ClusterSessionTest, ASessionEndedThroughOneNodeIsRefusedByBoth) {
  WaitForListeners(*database_);
  for (const std::string& api : {a, b}) {
    ASSERT_EQ(Status(api::GetProfile(api, publisher.token)), 200) << api << " remembers it";
  }
  const auto login = ReadLoginAnswer(Answer(api::LogIn(a, u"13800000001", u"secret")));
  ASSERT_TRUE(login);
  EXPECT_EQ(Status(api::GetProfile(a, publisher.token)), 403) << "the ending node, at once";
  EXPECT_EQ(Status(api::GetMessages(a, publisher.token)), 403);
  int status = 200;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status == 200 && std::chrono::steady_clock::now() < deadline) {
    status = Status(api::GetMessages(b, publisher.token));
    if (status == 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(status, 403) << "the other node, once it heard";
  EXPECT_EQ(Status(api::GetProfile(b, publisher.token)), 403);
  for (const std::string& api : {a, b}) {
    EXPECT_EQ(Status(api::GetMessages(api, login->token)), 200) << "the new session";
  }
}

// A release published into the shared store shows on the next update answer of every node:
// the version and the program, byte for byte, and the next release replaces both on both.
TEST_F(ClusterTest, AReleasePublishedOnceIsServedByEveryNode) {
  korvana::test::TempFolder temp{"korvana-releases"};
  const auto store = OpenStoreEngine(database_->Url())->Connect();
  for (const char* version : {"1.0.0.6", "1.0.0.7"}) {
    const TestRelease release = WriteTestRelease(temp.Path() / version, version);
    const auto outcome = ReleasePublisher::Publish(*store, release.folder, 0);
    ASSERT_EQ(outcome.kind, ReleasePublisher::Outcome::Kind::Published) << outcome.message;
    for (const auto& node : nodes_) {
      std::string answer;
      EXPECT_EQ(HttpGet(node->UpdateUrl() + "/version.xml", answer), 200);
      EXPECT_EQ(answer, release.document) << node->UpdateUrl();
      EXPECT_EQ(HttpGet(node->UpdateUrl() + "/files/main.exe", answer), 200);
      EXPECT_TRUE(answer == release.program) << node->UpdateUrl() << " " << version;
    }
  }
}

// Releases published one after another while clients ask both nodes: whichever version a node
// announces, every node then sends that release's program or a newer one's, signed and whole,
// never an older one and never none.
TEST_F(ClusterTest, NoNodeAnnouncesAVersionWhoseProgramItDoesNotServe) {
  korvana::test::TempFolder temp{"korvana-releases"};
  std::map<std::string, TestRelease> releases;
  std::vector<std::string> order;
  for (int build = 6; build < 14; ++build) {
    const std::string version = "1.0.0." + std::to_string(build);
    releases[version] = WriteTestRelease(temp.Path() / version, version);
    order.push_back(version);
  }
  const auto store = OpenStoreEngine(database_->Url())->Connect();
  const auto publish = [&](const std::string& version) {
    const auto outcome = ReleasePublisher::Publish(*store, releases[version].folder, 0);
    EXPECT_EQ(outcome.kind, ReleasePublisher::Outcome::Kind::Published) << outcome.message;
  };
  publish(order.front());

  const std::string updates[] = {nodes_[0]->UpdateUrl(), nodes_[1]->UpdateUrl()};
  std::atomic<bool> publishing{true};
  std::atomic<int> rounds{0};
  std::atomic<int> asking{2};
  std::mutex lock;
  std::vector<std::string> faults;
  const auto fault = [&](const std::string& what) {
    std::lock_guard<std::mutex> guard(lock);
    faults.push_back(what);
  };
  const auto askUntilDone = [&](const std::string& announcer) {
    for (bool last = false; !last; ++rounds) {
      last = !publishing;
      std::string document;
      if (HttpGet(announcer + "/version.xml", document) != 200) return fault("no version");
      const std::string announced = WideToUtf8(ReadRootText(document).value_or(u""));
      const auto found = releases.find(announced);
      if (found == releases.end() || found->second.document != document) {
        return fault("announced " + announced);
      }
      for (const std::string& node : updates) {
        std::string program;
        if (HttpGet(node + "/files/main.exe", program) != 200) {
          return fault(node + " sent no program after " + announced);
        }
        const std::optional<std::string> sent = SignedVersionOf(program);
        if (!sent || releases.at(*sent).program != program ||
            sys::ParseFileVersion(*sent) < sys::ParseFileVersion(announced)) {
          return fault(node + " sent " + sent.value_or("a damaged program") + " after " +
                       announced);
        }
      }
    }
  };
  const auto ask = [&](const std::string& announcer) {
    askUntilDone(announcer);
    --asking;
  };
  std::vector<std::thread> clients;
  for (const std::string& node : updates) clients.emplace_back(ask, node);
  for (std::size_t next = 1; next < order.size(); ++next) {
    // A few clients' rounds between two releases, so that publishes meet requests.
    const int before = rounds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (rounds < before + 2 && asking > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    publish(order[next]);
  }
  publishing = false;
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(faults, std::vector<std::string>{});
  for (const std::string& node : updates) {
    std::string document;
    EXPECT_EQ(HttpGet(node + "/version.xml", document), 200);
    EXPECT_EQ(document, releases[order.back()].document) << node;
  }
}

}  // namespace
}  // namespace korvana::service::test
