/*
 * Gives a test a randomly named PostgreSQL schema and removes it afterwards. Create connects,
 * makes the schema and builds a URL that leads other connections into it; Execute and QueryColumn
 * then run over the test's own connection and report errors as test failures instead of throwing.
 * The destructor drops the schema before it closes that connection.
 */
#include "tests/service/TestDatabase.h"

#include <cstdlib>
#include <ostream>
#include <random>

namespace korvana::service::test {
namespace {

std::string RandomName() {
  std::random_device random;
  // Letters, digits and an underscore need no quoting in SQL and no escaping in the URL, where the
  // name is pasted as it is.
  std::string name = "test_";
  for (int i = 0; i < 16; ++i) name += "0123456789abcdef"[random() % 16];
  return name;
}

// The URL with one more query parameter.
std::string WithParameter(const std::string& url, const std::string& parameter) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + parameter;
}

}  // namespace

std::string TestEngineName(const ::testing::TestParamInfo<TestEngine>& info) {
  return info.param == TestEngine::Sqlite ? "Sqlite" : "Postgres";
}

// GoogleTest finds this by its name and the argument's namespace when it prints a parameter.
void PrintTo(TestEngine engine, std::ostream* out) {
  *out << (engine == TestEngine::Sqlite ? "SQLite" : "PostgreSQL");
}

std::unique_ptr<TestDatabase> TestDatabase::Create() {
  const char* url = std::getenv("KORVANA_TEST_POSTGRES_URL");
  if (url == nullptr || *url == '\0') {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") ADD_FAILURE() << kSkipReason << " under CI";
    return nullptr;
  }
  PGconn* connection = PQconnectdb(url);
  if (PQstatus(connection) != CONNECTION_OK) {
    ADD_FAILURE() << "the test server is out of reach: " << PQerrorMessage(connection);
    // libpq hands out a connection object even when connecting fails, and it must be freed, after
    // its error message has been read.
    PQfinish(connection);
    return nullptr;
  }
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  const std::string schema = RandomName();
  // The escapes decode to "-c search_path=" and the schema's name. This object owns the connection
  // from here on.
  std::unique_ptr<TestDatabase> database(
      new TestDatabase(connection, schema,
                       WithParameter(WithParameter(url, "options=-c%20search_path%3D" + schema),
                                     "application_name=" + schema)));
  // The URL's options reach only connections opened with it, so this one sets its path itself.
  database->Execute("CREATE SCHEMA " + schema + "; SET search_path TO " + schema);
  return database;
}

TestDatabase::~TestDatabase() {
  PQclear(PQexec(connection_, ("DROP SCHEMA " + schema_ + " CASCADE").c_str()));
  PQfinish(connection_);
}

void TestDatabase::Execute(const std::string& sql) const {
  PGresult* result = PQexec(connection_, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
  }
  PQclear(result);
}

std::vector<std::string> TestDatabase::QueryColumn(const std::string& sql) const {
  PGresult* result = PQexec(connection_, sql.c_str());
  std::vector<std::string> column;
  if (PQresultStatus(result) != PGRES_TUPLES_OK) {
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
  } else {
    for (int row = 0; row < PQntuples(result); ++row) {
      // An SQL NULL arrives as an empty string.
      column.emplace_back(PQgetvalue(result, row, 0),
                          static_cast<std::size_t>(PQgetlength(result, row, 0)));
    }
  }
  PQclear(result);
  return column;
}

}  // namespace korvana::service::test
