/*
 * Chooses between the two database engines by the prefix of the name alone, so opening and
 * redaction agree on what counts as a URL.
 */
#include "service/StoreEngines.h"

#include "service/store/postgres/Engine.h"
#include "service/store/sqlite/Engine.h"

namespace korvana::service {

bool IsPostgresUrl(const std::string& database) {
  // Searching from position 0 only makes this a case-sensitive prefix test.
  return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::string RedactedDatabase(const std::string& database) {
  return IsPostgresUrl(database) ? postgres::Engine::RedactedUrl(database) : database;
}

std::unique_ptr<StoreEngine> OpenStoreEngine(const std::string& database) {
  if (IsPostgresUrl(database)) return std::make_unique<postgres::Engine>(database);
  return std::make_unique<sqlite::Engine>(database);
}

}  // namespace korvana::service
