#pragma once

// A prepared statement: bind by position (from 1), step, read columns (from 0). Values reach SQL
// only through these bindings.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sqlite/Database.h"

struct sqlite3_stmt;

namespace sql {

class Statement {
 public:
  Statement(Database& database, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view utf8);

  // True while there is a row to read; throws SqliteError.
  bool Step();
  // Steps to the end, for statements that return no rows.
  void Run();
  // Ready to bind and step again.
  void Reset();

  std::int64_t Integer(int column) const;
  std::string Text(int column) const;

 private:
  Database& database_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace sql
