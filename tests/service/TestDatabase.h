#pragma once

// The engines the service tests run on, and a PostgreSQL schema of a test's own.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

namespace korvana::service::test {

enum class TestEngine { Sqlite, Postgres };

inline auto EveryEngine() { return ::testing::Values(TestEngine::Sqlite, TestEngine::Postgres); }
std::string TestEngineName(const ::testing::TestParamInfo<TestEngine>& info);
void PrintTo(TestEngine engine, std::ostream* out);

// A schema of its own on the server that KORVANA_TEST_POSTGRES_URL names (a superuser's libpq
// URL), dropped with everything in it at the end; the service reaches it through a URL that
// sets its search path.
class TestDatabase {
 public:
  static constexpr const char* kSkipReason =
      "no PostgreSQL server for the tests (KORVANA_TEST_POSTGRES_URL is not set)";

  // Nothing without KORVANA_TEST_POSTGRES_URL; under CI (CI=true) that is a failure of the
  // test, since CI starts a server. A server named but out of reach is a failure always.
  static std::unique_ptr<TestDatabase> Create();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  // The server's URL with the schema as the search path, and as the application name of its
  // connections.
  const std::string& Url() const { return url_; }
  const std::string& Schema() const { return schema_; }

  // Runs statements in the schema; a failure fails the test.
  void Execute(const std::string& sql) const;
  std::vector<std::string> QueryColumn(const std::string& sql) const;

 private:
  TestDatabase(PGconn* connection, std::string schema, std::string url)
      : connection_(connection), schema_(std::move(schema)), url_(std::move(url)) {}

  PGconn* connection_;
  std::string schema_;
  std::string url_;
};

}  // namespace korvana::service::test
