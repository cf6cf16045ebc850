#pragma once

// The service API: routes each request to its handler, with the database connection of the
// worker thread that runs it, and turns refusals and failures into status codes.

#include <memory>
#include <string>
#include <vector>

#include "service/Clock.h"
#include "service/Database.h"
#include "service/HallCache.h"
#include "service/HttpMessages.h"
#include "service/PasswordHasher.h"

namespace korvana::service {

class ApiService {
 public:
  // Opens one connection per worker and brings the schema up to date. Throws SqliteError or
  // std::runtime_error when the database cannot be used.
  ApiService(const std::string& databasePath, int workers, PasswordCost cost, const Clock& clock,
             bool cacheHall = true);

  HttpAnswer Handle(const HttpRequest& request, int worker);

  // The connection of worker 0, for work done before the server starts (the demo data).
  Database& FirstConnection() { return *connections_.front(); }
  const PasswordHasher& Hasher() const { return hasher_; }

 private:
  HttpAnswer Route(const HttpRequest& request, Database& database);

  const Clock& clock_;
  PasswordHasher hasher_;
  HallCache hall_;
  std::vector<std::unique_ptr<Database>> connections_;
};

}  // namespace korvana::service
