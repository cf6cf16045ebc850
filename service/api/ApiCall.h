#pragma once

// One request to the API as its handler sees it: the decoded parameters, the worker's database
// store connection, the time, and the checks every handler needs. The checks throw ApiError.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/api/ApiContext.h"
#include "service/api/HallCache.h"
#include "service/api/Parameters.h"
#include "service/api/PasswordHasher.h"
#include "service/http/HttpMessages.h"
#include "service/store/Store.h"

namespace korvana::service {

class ApiCall {
 public:
  ApiCall(StoreConnection& store, ApiContext& context, std::time_t now, Parameters query,
          std::string_view body, std::string peer);

  StoreConnection& Store() { return store_; }
  ApiContext& Context() { return context_; }
  const PasswordHasher& Hasher() const { return context_.hasher; }
  HallCache& Hall() { return context_.hall; }
  const ApiSettings& Settings() const { return context_.settings; }
  std::time_t Now() const { return now_; }
  const std::string& Peer() const { return peer_; }
  const Parameters& Query() const { return query_; }
  // The form body, decoded on first use; 400 when it is malformed.
  const Parameters& Form();

  // The member whose token the query carries; 403 when it is missing, unknown or expired.
  std::int64_t RequireMember();
  // Counts the request against the quota of `subject` (a member id or an address); 429 when
  // that quota is used up for the current window.
  void RequireQuota(const Quota& quota, std::string_view subject);
  void RequireQuota(const Quota& quota, std::int64_t member);

  // 400 when the value is missing.
  static const std::string& RequireValue(const Parameters& parameters, std::string_view name);
  // 400 when the value is missing or empty.
  static const std::string& RequireText(const Parameters& parameters, std::string_view name);
  // 400 when the value is missing, empty or longer than maxBytes.
  static const std::string& RequireText(const Parameters& parameters, std::string_view name,
                                        std::size_t maxBytes);
  // Empty when missing; 400 when longer than maxBytes.
  static std::string OptionalText(const Parameters& parameters, std::string_view name,
                                  std::size_t maxBytes);
  // 400 unless the value is a decimal id.
  static std::int64_t RequireId(const Parameters& parameters, std::string_view name);
  static std::optional<std::int64_t> ParseId(std::string_view text);

  // The last step of slow work, run with a worker's database once the work is done.
  using Finish = std::function<HttpAnswer(ApiCall&)>;
  // An answer whose work runs on the hashing threads, in the lane and for the owners given,
  // and which the step that work returns completes. When the threads are overloaded, `refused`
  // (when given) runs and the answer is 503.
  HttpAnswer Slow(HashingPool::Lane lane, std::vector<std::string> owners,
                  std::function<Finish()> work, std::function<void(ApiCall&)> refused = nullptr);

  // 200 with a short acknowledgement, for requests whose answer the client does not read.
  static HttpAnswer Done();
  static HttpAnswer Xml(std::string document);
  // The status with a small XML error body, which the client never reads.
  static HttpAnswer Status(int status);

 private:
  StoreConnection& store_;
  ApiContext& context_;
  std::time_t now_;
  Parameters query_;
  std::string_view body_;
  std::string peer_;
  std::optional<Parameters> form_;
};

}  // namespace korvana::service
