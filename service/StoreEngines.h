#pragma once

// The store engine a database name picks: a postgresql:// (or postgres://) URL is a PostgreSQL
// database, anything else an SQLite file.

#include <memory>
#include <string>

#include "service/store/Store.h"

namespace korvana::service {

bool IsPostgresUrl(const std::string& database);
// The database's name as a log may show it: a URL's password replaced by "***".
std::string RedactedDatabase(const std::string& database);
std::unique_ptr<StoreEngine> OpenStoreEngine(const std::string& database);

}  // namespace korvana::service
