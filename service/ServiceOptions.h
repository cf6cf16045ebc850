#pragma once

// What korvana-service is told on its command line.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "service/api/ApiSettings.h"
#include "service/api/PasswordHasher.h"
#include "service/http/HttpServer.h"

namespace korvana::service {

// Worker threads unless told otherwise: one for each core the service may run on, at most four.
// A worker that has nothing to do sleeps until a request comes; with more workers than cores,
// each is woken for fewer requests at a time, and the waking costs more than the answer.
int DefaultThreads();

struct ServiceOptions {
  // An SQLite file, or the URL of a PostgreSQL database (postgresql://...).
  std::string database;
  std::string apiAddress = "127.0.0.1:9501";
  std::string updateAddress = "127.0.0.1:9500";
  // Empty: the release published into the database, or before any, the built-in version.
  std::string releaseFolder;
  // Not empty: publish this release folder into the database and end (no service runs).
  std::string publishRelease;
  bool demo = false;
  int threads = DefaultThreads();
  PasswordCost passwordCost = PasswordCost::Interactive;
  std::optional<std::time_t> fakeTime;
  bool logRequests = false;
  bool cacheHall = true;
  ServerLimits limits;
  ApiSettings api;  // its cacheHall is taken from the field above
};

struct CommandLine {
  ServiceOptions options;
  bool help = false;
  std::string error;  // not empty: the command line was wrong
};

// The environment variable that names the database when the command line does not: the place
// for a URL that carries a password (an environment file only the service reads).
inline constexpr const char* kDatabaseSetting = "KORVANA_DATABASE_URL";

// `databaseSetting`: the value of kDatabaseSetting, empty when unset.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& databaseSetting = {});
std::string UsageText();

}  // namespace korvana::service
