/*
 * Runs a service inside the test process and gives tests short ways to send it requests and to
 * look into its database. SetUp freezes the clock and, for PostgreSQL, creates the test database;
 * from then on a non-null postgres_ decides which database the helpers use. StartService hands the
 * fixture's settings to the service and fills in the URLs that the request helpers need, so it
 * must come before them. NewMember and Publish build on Status and Answer, which record a wrong
 * status as a test failure.
 */
#include "tests/service/ServiceFixture.h"

#include <cstdlib>

#include "net/AnswerReaders.h"
#include "net/Http.h"
#include "net/TextHelpers.h"
#include "service/StoreEngines.h"
#include "service/store/sqlite/Database.h"
#include "service/store/sqlite/Statement.h"

namespace korvana::service::test {

std::time_t ServiceFixtureBase::Noon() {
  std::time_t when = 0;
  Clock::ParseLocal("2024-05-20 12:00:00", when);
  return when;
}

void ServiceFixtureBase::SetUp() {
  clock.Freeze(Noon());
  if (engine == TestEngine::Postgres) {
    postgres_ = TestDatabase::Create();
    if (!postgres_) GTEST_SKIP() << TestDatabase::kSkipReason;
  }
}

// The service is stopped before the database under it is released. Both resets do nothing on an
// empty pointer, so this also suits a test that was skipped or never started a service.
void ServiceFixtureBase::TearDown() {
  StopService();
  postgres_.reset();
}

std::string ServiceFixtureBase::Database() const {
  return postgres_ ? postgres_->Url() : DatabasePath().string();
}

std::unique_ptr<StoreConnection> ServiceFixtureBase::OpenStore() const {
  // The engine object is gone at the end of this statement, so the returned connection has to work
  // without it.
  return OpenStoreEngine(Database())->Connect();
}

void ServiceFixtureBase::ExecuteSql(const std::string& sql) const {
  if (postgres_) return postgres_->Execute(sql);
  sqlite::Database database(Database());
  database.Execute(sql.c_str());
}

std::vector<std::string> ServiceFixtureBase::QueryColumn(const std::string& sql) const {
  if (postgres_) return postgres_->QueryColumn(sql);
  sqlite::Database database(Database());
  sqlite::Statement query(database, sql.c_str());
  std::vector<std::string> column;
  while (query.Step()) column.push_back(query.Text(0));
  return column;
}

// Limits, settings, password cost and release folder are handed over here, so a test changes them
// before this call.
void ServiceFixtureBase::StartService(bool demo) {
  korvana::test::ServiceSetup setup;
  setup.demo = demo;
  setup.folder = folder;
  if (postgres_) setup.database = postgres_->Url();
  setup.releaseFolder = releaseFolder;
  setup.limits = limits;
  setup.api = settings;
  setup.passwordCost = passwordCost;
  // The new service is built before the old one is destroyed, so call StopService first when
  // restarting. It receives the address of the fixture's clock, which must outlive it.
  host_ = std::make_unique<korvana::test::InProcessService>(setup, &clock);
  apiHostPort = host_->ApiHostPort();
  api = host_->ApiUrl();
  update = host_->UpdateUrl();
}

void ServiceFixtureBase::StopService() { host_.reset(); }

int ServiceFixtureBase::Call(const Request& request, std::string& answer) {
  return Perform(request, answer);
}

int ServiceFixtureBase::Status(const Request& request) {
  std::string answer;
  return Perform(request, answer);
}

std::string ServiceFixtureBase::Answer(const Request& request) {
  std::string answer;
  const int status = Perform(request, answer);
  // A wrong status is recorded but does not end the test; the body is returned regardless, and
  // callers check what the reader makes of it.
  EXPECT_EQ(status, 200) << request.url;
  return answer;
}

TestMember ServiceFixtureBase::NewMember(const std::u16string& account,
                                         const std::u16string& password, const std::u16string& qq,
                                         const std::u16string& shopUrl) {
  TestMember member{account, password, {}, {}};
  EXPECT_EQ(Status(api::SignUp(api, account, password, qq, shopUrl)), 200);
  const auto login = ReadLoginAnswer(Answer(api::LogIn(api, account, password)));
  EXPECT_TRUE(login.has_value());
  // After a failed log-in the member is returned with an empty token and id.
  if (login) {
    member.token = login->token;
    member.id = login->id;
  }
  return member;
}

std::u16string ServiceFixtureBase::Publish(const TestMember& owner, const std::u16string& price,
                                           const std::u16string& note) {
  EXPECT_EQ(Status(api::PublishTask(api, owner.token, price, note)), 200);
  // Only the status of the publishing request is looked at, so the id is taken from the first task
  // in the list.
  const auto tasks = ReadTaskList(Answer(api::ListTasks(api, u"")));
  if (!tasks || tasks->empty()) {
    ADD_FAILURE() << "the hall is empty after publishing";
    return {};
  }
  return tasks->front().id;
}

}  // namespace korvana::service::test
