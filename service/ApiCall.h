#pragma once

// One request to the API as its handler sees it: the decoded parameters, the worker's database
// connection, the time, and the checks every handler needs. The checks throw ApiError.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "service/Database.h"
#include "service/HallCache.h"
#include "service/HttpMessages.h"
#include "service/Parameters.h"
#include "service/PasswordHasher.h"

namespace korvana::service {

class ApiCall {
 public:
  ApiCall(Database& database, const PasswordHasher& hasher, HallCache& hall, std::time_t now,
          Parameters query, std::string_view body);

  Database& Db() { return database_; }
  const PasswordHasher& Hasher() const { return hasher_; }
  HallCache& Hall() { return hall_; }
  std::time_t Now() const { return now_; }
  const Parameters& Query() const { return query_; }
  // The form body, decoded on first use; 400 when it is malformed.
  const Parameters& Form();

  // The member whose token the query carries; 403 when it is missing or unknown.
  std::int64_t RequireMember();
  // 400 when the value is missing.
  static const std::string& RequireValue(const Parameters& parameters, std::string_view name);
  // 400 when the value is missing or empty.
  static const std::string& RequireText(const Parameters& parameters, std::string_view name);
  // 400 unless the value is a decimal id.
  static std::int64_t RequireId(const Parameters& parameters, std::string_view name);
  static std::optional<std::int64_t> ParseId(std::string_view text);

  // 200 with a short acknowledgement, for requests whose answer the client does not read.
  static HttpAnswer Done();
  static HttpAnswer Xml(std::string document);

 private:
  Database& database_;
  const PasswordHasher& hasher_;
  HallCache& hall_;
  std::time_t now_;
  Parameters query_;
  std::string_view body_;
  std::optional<Parameters> form_;
};

}  // namespace korvana::service
