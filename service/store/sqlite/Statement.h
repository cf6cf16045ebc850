#pragma once

// A use of one cached prepared statement: bind by position (from 1), step, read columns (from 0).
// Values only ever reach SQL through these bindings.

#include <cstdint>
#include <string>
#include <string_view>

#include "service/store/sqlite/Database.h"

namespace korvana::service::sqlite {

class Statement {
 public:
  Statement(Database& database, const char* sql);
  ~Statement();  // resets the statement for its next use
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, std::string_view bytes);

  // True while there is a row to read; throws SqliteError on failure.
  bool Step();
  // Steps to the end, for statements that return no rows.
  void Run();
  // Ready to bind and step again, for one statement run many times in a row.
  void Reset();

  std::int64_t Integer(int column) const;
  std::string Text(int column) const;
  // The text without a copy: valid until the next Step or Reset.
  std::string_view TextView(int column) const;
  // A blob's bytes without a copy: valid until the next Step or Reset.
  std::string_view BlobView(int column) const;

 private:
  Database& database_;
  sqlite3_stmt* statement_;
};

}  // namespace korvana::service::sqlite
