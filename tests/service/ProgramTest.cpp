// The korvana-service program itself: its ready line, its command line, clean stops, and the
// data it keeps from one run to the next.

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/ServiceApi.h"
#include "service/ServiceOptions.h"
#include "service/StoreEngines.h"
#include "tests/fixtures/ServiceProcess.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/service/ReleaseFolders.h"
#include "tests/service/TestDatabase.h"

namespace korvana::service::test {
namespace {
using korvana::test::ServiceProcess;

class ProgramTest : public ::testing::TestWithParam<TestEngine> {
 protected:
  void SetUp() override {
    if (GetParam() != TestEngine::Postgres) return;
    postgres = TestDatabase::Create();
    if (!postgres) GTEST_SKIP() << TestDatabase::kSkipReason;
  }

  // The SQLite file as the last argument, or the PostgreSQL URL given with --database.
  std::vector<std::string> FreePorts(std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--api", "127.0.0.1:0", "--update", "127.0.0.1:0"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    if (postgres) {
      arguments.insert(arguments.end(), {"--database", postgres->Url()});
    } else {
      arguments.push_back(database);
    }
    return arguments;
  }
  std::filesystem::path ErrorFile() const { return folder / "stderr.txt"; }

  korvana::test::TempFolder temp{"korvana-prog"};
  std::filesystem::path folder = temp.Path();
  std::string database = (folder / "service.db").string();
  std::unique_ptr<TestDatabase> postgres;
};

TEST_P(ProgramTest, DataIsKeptAcrossARestart) {
  std::string token;
  std::u16string publisherId, taskId;
  {
    ServiceProcess service(FreePorts(), ErrorFile());
    ASSERT_TRUE(service.WaitUntilReady()) << service.ErrorOutput();
    const std::string api = service.ApiBase();
    std::string answer;
    ASSERT_EQ(Perform(api::SignUp(api, u"13800000001", u"p&ss 中", u"1", u"u"), answer), 200);
    ASSERT_EQ(Perform(api::SignUp(api, u"13800000002", u"secret", u"2", u"u"), answer), 200);
    ASSERT_EQ(Perform(api::LogIn(api, u"13800000001", u"p&ss 中"), answer), 200);
    const auto publisher = ReadLoginAnswer(answer);
    ASSERT_EQ(Perform(api::LogIn(api, u"13800000002", u"secret"), answer), 200);
    const auto buyer = ReadLoginAnswer(answer);
    ASSERT_TRUE(publisher && buyer);
    token = publisher->token;
    publisherId = publisher->id;
    ASSERT_EQ(Perform(api::PublishTask(api, token, u"99,188", u"保存的需求"), answer), 200);
    ASSERT_EQ(Perform(api::ListTasks(api, u""), answer), 200);
    taskId = ReadTaskList(answer).value().at(0).id;
    ASSERT_EQ(Perform(api::SendChat(api, buyer->token, u"在吗", publisherId, taskId), answer), 200);
    EXPECT_EQ(service.Stop(SIGTERM), 0) << service.ErrorOutput();
  }
  ServiceProcess service(FreePorts(), ErrorFile());
  ASSERT_TRUE(service.WaitUntilReady()) << service.ErrorOutput();
  const std::string api = service.ApiBase();
  std::string answer;
  EXPECT_EQ(Perform(api::LogIn(api, u"13800000001", u"p&ss 中"), answer), 200);
  EXPECT_EQ(Perform(api::GetProfile(api, token), answer), 200) << "the old token still works";
  ASSERT_EQ(Perform(api::ListTasks(api, u"188"), answer), 200);
  const auto tasks = ReadTaskList(answer);
  ASSERT_TRUE(tasks && tasks->size() == 1);
  EXPECT_EQ(tasks->front().note, u"保存的需求");
  EXPECT_EQ(tasks->front().userId, publisherId);
  ASSERT_EQ(Perform(api::GetMessages(api, token), answer), 200);
  const auto messages = ReadChatMessageList(answer);
  ASSERT_TRUE(messages && messages->size() == 1);
  EXPECT_EQ(messages->front().content, u"在吗");
  EXPECT_EQ(service.Stop(SIGINT), 0) << service.ErrorOutput();
}

TEST_P(ProgramTest, TheReadyLineNamesBothAddresses) {
  ServiceProcess service(FreePorts({"--demo", "--cheap-password-hashes"}), ErrorFile());
  ASSERT_TRUE(service.WaitUntilReady()) << service.ErrorOutput();
  EXPECT_EQ(service.ReadyLine().rfind("korvana-service api=127.0.0.1:", 0), 0u)
      << service.ReadyLine();
  EXPECT_NE(service.ReadyLine().find(" update=127.0.0.1:"), std::string::npos);
  std::string answer;
  ASSERT_EQ(Perform(api::GetVersionInfo(service.UpdateBase()), answer), 200);
  ASSERT_EQ(Perform(api::ListTasks(service.ApiBase(), u""), answer), 200);
  EXPECT_FALSE(ReadTaskList(answer).value().empty()) << "--demo filled the hall";
  EXPECT_EQ(service.Stop(SIGTERM), 0);
}

TEST_P(ProgramTest, FakeTimeSetsTheServicesClock) {
  ServiceProcess service(
      FreePorts({"--fake-time", "2020-01-02 03:04:05", "--cheap-password-hashes"}), ErrorFile());
  ASSERT_TRUE(service.WaitUntilReady()) << service.ErrorOutput();
  const std::string api = service.ApiBase();
  std::string answer;
  ASSERT_EQ(Perform(api::SignUp(api, u"13800000001", u"secret", u"1", u"u"), answer), 200);
  ASSERT_EQ(Perform(api::LogIn(api, u"13800000001", u"secret"), answer), 200);
  const auto login = ReadLoginAnswer(answer);
  ASSERT_TRUE(login);
  ASSERT_EQ(Perform(api::PublishTask(api, login->token, u"1", u"n"), answer), 200);
  ASSERT_EQ(Perform(api::ListTasks(api, u""), answer), 200);
  const auto tasks = ReadTaskList(answer);
  ASSERT_TRUE(tasks && tasks->size() == 1);
  // The clock runs on from the given time, so only the minutes are certain.
  EXPECT_EQ(tasks->front().createTime.substr(0, 15), u"2020-01-02 03:0");
  EXPECT_EQ(service.Stop(SIGTERM), 0);
}

TEST_P(ProgramTest, WrongCommandLinesEndWithStatusTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--threads", "0", database},
      {"--hall-tasks", "0", database},
      {"--max-connections-per-peer", "x", database},
      {"--session-days", "0", database},
      {"--tasks-per-day", "0", database},
      {"--chat-days", "x", database},
      {"--fake-time", "2024-02-31 10:00:00", database},
      {"--no-such-option", database},
      {database, "second.db"},
      {"--database", database, "second.db"},
      {"--database"},
      {"--api"},
      // The password of a URL never stands on a command line.
      {"--database", "postgresql://korvana:s3cret@127.0.0.1/korvana"},
      {"postgresql://127.0.0.1/korvana?password=s3cret"},
      {"--publish-release", "", database},
      {"--publish-release", "release", "--release", "release", database},
  };
  for (const auto& arguments : wrong) {
    ServiceProcess service(arguments, ErrorFile());
    EXPECT_EQ(service.Wait(), 2) << (arguments.empty() ? "" : arguments[0]);
    EXPECT_NE(service.ErrorOutput().find("--help"), std::string::npos);
    EXPECT_EQ(service.ErrorOutput().find("s3cret"), std::string::npos) << service.ErrorOutput();
  }
  EXPECT_FALSE(std::filesystem::exists(database)) << "nothing was created";
}

TEST_P(ProgramTest, HelpDescribesTheOptionsAndTheDemoLogins) {
  ServiceProcess service({"--help"}, ErrorFile());
  std::string help = service.ReadOutput();
  EXPECT_EQ(service.Wait(), 0);
  // Paragraphs are wrapped to the terminal: a phrase may stand across a line break.
  std::replace(help.begin(), help.end(), '\n', ' ');
  for (const char* mentioned : {"--api",
                                "127.0.0.1:9501",
                                "--update",
                                "127.0.0.1:9500",
                                "--release",
                                "--publish-release",
                                "--demo",
                                "--database",
                                "postgresql://",
                                "PGPASSWORD",
                                "KORVANA_DATABASE_URL",
                                "--fake-time",
                                "SIGTERM",
                                "demo1234",
                                "13800138001",
                                "does not take chat",
                                "--max-connections-per-peer",
                                "503",
                                "--hall-tasks",
                                "--session-days",
                                "--sessions-per-member",
                                "requirement text 16000",
                                "chat message 12000",
                                "status 429",
                                "--hall-tasks-per-member",
                                "--tasks-per-day",
                                "--task-items-per-day",
                                "--chats-per-minute",
                                "--chats-per-receiver",
                                "--sign-ups-per-address",
                                "--chat-days",
                                "exactly 11 digits",
                                "8 MB",
                                "/64",
                                "10 s",
                                "about 400 MiB",
                                "403 unchecked"}) {
    EXPECT_NE(help.find(mentioned), std::string::npos) << mentioned;
  }
}

TEST_P(ProgramTest, AnAddressInUseEndsTheStartWithAnError) {
  ServiceProcess first(FreePorts({"--cheap-password-hashes"}), ErrorFile());
  ASSERT_TRUE(first.WaitUntilReady()) << first.ErrorOutput();
  const std::string taken = first.ApiBase().substr(std::string("http://").size());
  const auto secondErrors = folder / "second-stderr.txt";
  ServiceProcess second({"--api", taken, "--update", "127.0.0.1:0", (folder / "b.db").string()},
                        secondErrors);
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_NE(second.ErrorOutput().find(taken), std::string::npos) << second.ErrorOutput();
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

// korvana-service --publish-release publishes and ends: status 0 and a line on standard output
// while the release is the current one, 1 and the reason on standard error when it is refused;
// the service then serves what was published.
TEST_P(ProgramTest, PublishReleaseStoresTheReleaseAndEnds) {
  const auto publish = [&](const std::filesystem::path& release, std::string& output) {
    std::vector<std::string> arguments = {"--publish-release", release.string()};
    if (postgres) {
      arguments.insert(arguments.end(), {"--database", postgres->Url()});
    } else {
      arguments.push_back(database);
    }
    ServiceProcess command(arguments, ErrorFile());
    output = command.ReadOutput();
    const int status = command.Wait();
    output += command.ErrorOutput();
    return status;
  };
  const TestRelease release = WriteTestRelease(folder / "release", "1.0.0.6");
  std::string output;
  EXPECT_EQ(publish(release.folder, output), 0);
  EXPECT_EQ(output.rfind("korvana-service: published release 1.0.0.6 ", 0), 0u) << output;
  EXPECT_EQ(publish(release.folder, output), 0);
  EXPECT_NE(output.find("already the current one"), std::string::npos) << output;
  EXPECT_EQ(publish(folder / "nowhere", output), 1);
  EXPECT_NE(output.find("refused: "), std::string::npos) << output;

  ServiceProcess service(FreePorts(), ErrorFile());
  ASSERT_TRUE(service.WaitUntilReady()) << service.ErrorOutput();
  std::string answer;
  ASSERT_EQ(Perform(api::GetVersionInfo(service.UpdateBase()), answer), 200);
  EXPECT_EQ(answer, release.document);
  ASSERT_EQ(HttpGet(api::DownloadMainProgramUrl(service.UpdateBase()), answer), 200);
  EXPECT_TRUE(answer == release.program);
  EXPECT_EQ(service.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProgramTest, EveryEngine(), TestEngineName);

// What a log or an error may show of a database's name: a URL without its password, wherever
// the URL carries it; anything else as it is.
TEST(DatabaseNameTest, APasswordIsNeverShown) {
  const struct {
    std::string given;
    std::string shown;
  } cases[] = {
      {"/var/lib/korvana-service/korvana.db", "/var/lib/korvana-service/korvana.db"},
      {"user:pw@not-a-url.db", "user:pw@not-a-url.db"},
      {"postgresql://korvana@db.example/korvana", "postgresql://korvana@db.example/korvana"},
      {"postgresql://korvana:s3cret@db.example:5432/korvana",
       "postgresql://korvana:***@db.example:5432/korvana"},
      {"postgres://:s3cret@/korvana?host=/run/postgresql",
       "postgres://:***@/korvana?host=/run/postgresql"},
      {"postgresql:///korvana?host=/run/postgresql&password=s3cret&sslmode=disable",
       "postgresql:///korvana?host=/run/postgresql&password=***&sslmode=disable"},
      {"postgresql://h/db?password=s3cret", "postgresql://h/db?password=***"},
      {"postgresql://h/db?application_name=x:y@z", "postgresql://h/db?application_name=x:y@z"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactedDatabase(c.given), c.shown) << c.given;
}

// The cores counted are those the service may run on (taskset, a container's share), not all
// the machine has; --threads still decides.
TEST(DefaultThreadsTest, OneWorkerPerCoreTheServiceMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int onOneCore = ParseCommandLine({"korvana.db"}).options.threads;
  const int told = ParseCommandLine({"--threads", "3", "korvana.db"}).options.threads;
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(onOneCore, 1);
  EXPECT_EQ(told, 3);
  EXPECT_EQ(DefaultThreads(), std::min(CPU_COUNT(&all), 4));
}

}  // namespace
}  // namespace korvana::service::test
