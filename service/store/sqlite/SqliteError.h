#pragma once

#include <stdexcept>
#include <string>

namespace korvana::service {

// A failed SQLite call; code is SQLite's (extended) result code.
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

}  // namespace korvana::service
