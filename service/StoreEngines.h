#pragma once

// The store engine a database name picks: a postgresql:// (or postgres://) URL is a PostgreSQL
// database, anything else an SQLite file.

#include <memory>
#include <string>

#include "service/store/Store.h"

namespace korvana::service {

bool IsPostgresUrl(const std::string& database);
std::unique_ptr<StoreEngine> OpenStoreEngine(const std::string& database);

}  // namespace korvana::service
