#pragma once

// A korvana-service running inside the test process on 127.0.0.1 with free ports, a fresh
// database and a clock the test controls. Tests talk to it only through the client's request
// formers, HttpGet/HttpPost and answer readers. Each test runs once per store engine: on an
// SQLite file in a temporary folder, and on a PostgreSQL schema of its own (see TestDatabase).

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/ServiceApi.h"
#include "service/ServiceHost.h"
#include "service/api/Clock.h"
#include "service/store/Store.h"
#include "tests/fixtures/InProcessService.h"
#include "tests/fixtures/TempFolders.h"
#include "tests/service/TestDatabase.h"

namespace korvana::service::test {

struct TestMember {
  std::u16string account;
  std::u16string password;
  std::string token;
  std::u16string id;
};

// The fixture of every test of the running service; the engine is chosen by a subclass before
// SetUp (ServiceFixture: by the test's parameter).
class ServiceFixtureBase : public ::testing::Test {
 protected:
  // 2024-05-20 12:00:00 local time: the clock stands here unless a test moves it.
  static std::time_t Noon();

  void SetUp() override;
  void TearDown() override;

  void StartService(bool demo = false);
  void StopService();

  // The status of the request; the answer is left in `answer` for a GET.
  int Call(const Request& request, std::string& answer);
  int Status(const Request& request);
  // The answer of a request that must succeed.
  std::string Answer(const Request& request);

  // Signs up and logs in.
  TestMember NewMember(const std::u16string& account, const std::u16string& password = u"secret",
                       const std::u16string& qq = u"123456",
                       const std::u16string& shopUrl = u"https://shop.example.com");
  // Publishes and returns the id of the new task (the newest in the hall).
  std::u16string Publish(const TestMember& owner, const std::u16string& price,
                         const std::u16string& note);

  // The service's database file, for looking at what it stored.
  std::filesystem::path DatabasePath() const { return folder / "service.db"; }
  // The service's database as the service names it: the file, or the schema's URL.
  std::string Database() const;
  // A connection of the service's engine to its database, for what no request reaches.
  std::unique_ptr<StoreConnection> OpenStore() const;
  // The statement of this engine's dialect.
  const char* Sql(const char* sqlite, const char* postgres) const {
    return engine == TestEngine::Sqlite ? sqlite : postgres;
  }
  // Runs statements straight on the database, and reads the first column of a query's rows.
  void ExecuteSql(const std::string& sql) const;
  std::vector<std::string> QueryColumn(const std::string& sql) const;

  TestEngine engine = TestEngine::Sqlite;

  korvana::test::TempFolder temp_{"korvana-svc"};
  std::filesystem::path folder = temp_.Path();
  std::filesystem::path releaseFolder;  // given to the service when not empty
  ServerLimits limits;
  ApiSettings settings;
  PasswordCost passwordCost = PasswordCost::Minimal;
  Clock clock;
  std::string api;  // "http://127.0.0.1:PORT"
  std::string update;
  std::string apiHostPort;  // "127.0.0.1:PORT"

 private:
  std::unique_ptr<korvana::test::InProcessService> host_;
  std::unique_ptr<TestDatabase> postgres_;
};

class ServiceFixture : public ServiceFixtureBase, public ::testing::WithParamInterface<TestEngine> {
 protected:
  void SetUp() override {
    engine = GetParam();
    ServiceFixtureBase::SetUp();
  }
};

// Instantiates a suite of ServiceFixture once per engine.
#define KORVANA_ON_EVERY_ENGINE(Suite) \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, EveryEngine(), TestEngineName)

}  // namespace korvana::service::test
