#pragma once

#include "service/store/Store.h"
#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

// The tables, and the steps that bring a database of any earlier version up to the current one.
// The version lives in the database itself (PRAGMA user_version).
class Schema {
 public:
  static constexpr int kCurrentVersion = kStoreSchemaVersion;

  // Brings the database to kCurrentVersion. Throws std::runtime_error for a database written by
  // a newer service, which this one must not touch.
  static void Migrate(Database& database);

  static int VersionOf(Database& database);
};

}  // namespace korvana::service::sqlite
