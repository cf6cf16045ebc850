#pragma once

#include <stdexcept>
#include <string>

namespace sql {

// A failed SQLite call. The caller tells apart what it can act on; everything else is a failure.
class SqliteError : public std::runtime_error {
 public:
  enum class Kind {
    Corrupt,     // the file is no database, or a damaged one
    Unreadable,  // the file is there, but this user may not read and write it
    Full,        // no room left on the disk (or under the database's size cap)
    Busy,        // another connection held its lock longer than the busy time limit
    Other,
  };

  SqliteError(int code, Kind kind, const std::string& what)
      : std::runtime_error(what), code_(code), kind_(kind) {}
  int Code() const { return code_; }  // SQLite's extended result code
  Kind What() const { return kind_; }

 private:
  int code_;
  Kind kind_;
};

}  // namespace sql
