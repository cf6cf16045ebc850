#pragma once

#include <stdexcept>

namespace korvana::service {

// Ends the handling of a request with this HTTP status (a 4xx: the request was at fault).
class ApiError : public std::runtime_error {
 public:
  explicit ApiError(int status) : std::runtime_error("request refused"), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

}  // namespace korvana::service
