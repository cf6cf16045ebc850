/*
 * Gives a request handler its parameters in checked form and wraps its answer. The query arrives
 * decoded, while the body is only viewed, so its storage must outlive the first use of Form(). A
 * failed check leaves as an ApiError with the status to answer, so code after it can rely on the
 * value.
 */
#include "service/ApiCall.h"

#include "service/ApiError.h"
#include "service/MemberStore.h"
#include "service/SessionTokens.h"
#include "service/XmlWriter.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
// Eighteen nines are just under 10^18, so the sum in ParseId cannot overflow; nineteen digits
// could.
constexpr std::size_t kMaxIdDigits = 18;  // stays below 2^63

}  // namespace

ApiCall::ApiCall(Database& database, const PasswordHasher& hasher, HallCache& hall, std::time_t now,
                 Parameters query, std::string_view body)
    : database_(database),
      hasher_(hasher),
      hall_(hall),
      now_(now),
      query_(std::move(query)),
      body_(body) {}

const Parameters& ApiCall::Form() {
  if (!form_) {
    // A failed parse leaves form_ empty, so a later call parses and throws again.
    form_ = Parameters::Parse(body_);
    if (!form_) throw ApiError(kBadRequest);
  }
  return *form_;
}

std::int64_t ApiCall::RequireMember() {
  const std::string* token = query_.Find("token");
  if (token == nullptr || token->empty()) throw ApiError(kForbidden);
  // Sessions are looked up by the token's digest, not by the token itself.
  const auto member = MemberStore(database_).MemberOfSession(SessionTokens::Digest(*token));
  if (!member) throw ApiError(kForbidden);
  return *member;
}

const std::string& ApiCall::RequireValue(const Parameters& parameters, std::string_view name) {
  const std::string* value = parameters.Find(name);
  if (value == nullptr) throw ApiError(kBadRequest);
  return *value;
}

const std::string& ApiCall::RequireText(const Parameters& parameters, std::string_view name) {
  const std::string& value = RequireValue(parameters, name);
  if (value.empty()) throw ApiError(kBadRequest);
  return value;
}

std::int64_t ApiCall::RequireId(const Parameters& parameters, std::string_view name) {
  const auto id = ParseId(RequireValue(parameters, name));
  if (!id) throw ApiError(kBadRequest);
  return *id;
}

// Takes plain digits only: "042" gives 42, while "", "-1" and " 7" give nullopt.
std::optional<std::int64_t> ApiCall::ParseId(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdDigits) return std::nullopt;
  std::int64_t id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

HttpAnswer ApiCall::Done() { return Xml(XmlWriter::RootText("Result", "OK")); }

HttpAnswer ApiCall::Xml(std::string document) {
  HttpAnswer answer;
  answer.body = std::move(document);
  return answer;
}

}  // namespace korvana::service
