/*
 * Gives a handler its checked input and builds its answer. A failed check throws ApiError, which
 * unwinds the handler up to the service's guard and becomes the status there, so handlers need no
 * error branches. Sessions are looked up in the shared cache before the store is asked. Slow work
 * leaves the worker: it runs on the hashing threads, and its last step comes back to a worker as a
 * fresh call.
 */
#include "service/api/ApiCall.h"

#include "service/api/ApiError.h"
#include "service/api/SessionTokens.h"
#include "service/api/XmlWriter.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kTooManyRequests = 429;
constexpr std::size_t kMaxIdDigits = 18;  // stays below 2^63

}  // namespace

ApiCall::ApiCall(StoreConnection& store, ApiContext& context, std::time_t now, Parameters query,
                 std::string_view body, std::string peer)
    : store_(store),
      context_(context),
      now_(now),
      query_(std::move(query)),
      body_(body),
      peer_(std::move(peer)) {}

// The parsed form is kept, so references into it stay valid as long as this call. A malformed body
// leaves form_ empty, and a second use parses and refuses again.
const Parameters& ApiCall::Form() {
  if (!form_) {
    form_ = Parameters::Parse(body_);
    if (!form_) throw ApiError(kBadRequest);
  }
  return *form_;
}

std::int64_t ApiCall::RequireMember() {
  const std::string* token = query_.Find("token");
  if (token == nullptr || token->empty()) throw ApiError(kForbidden);
  // The cache and the store are both asked by the token's digest, not by the token itself.
  const std::string digest = SessionTokens::Digest(*token);
  SessionCache& sessions = context_.sessions;
  if (const auto known = sessions.Find(digest, now_)) return *known;
  // Read before the store look-up and handed to Remember with its result: read afterwards, the
  // number would already include a change that arrived during the look-up and so hide it.
  const std::uint64_t generation = sessions.Generation();
  const std::int64_t idleSeconds = context_.settings.sessionIdleSeconds;
  const auto member = store_.Members().MemberOfSession(digest, now_, idleSeconds);
  if (!member) throw ApiError(kForbidden);
  // The look-up wrote the use down unless it was recent; either way the session stays usable
  // for longer than this.
  sessions.Remember(digest, *member, now_ + MemberStore::SessionUseGranularity(idleSeconds),
                    generation);
  return *member;
}

void ApiCall::RequireQuota(const Quota& quota, std::string_view subject) {
  if (!store_.Quotas().Take(quota, subject, now_)) throw ApiError(kTooManyRequests);
}

void ApiCall::RequireQuota(const Quota& quota, std::int64_t member) {
  RequireQuota(quota, std::to_string(member));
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

const std::string& ApiCall::RequireText(const Parameters& parameters, std::string_view name,
                                        std::size_t maxBytes) {
  const std::string& value = RequireText(parameters, name);
  // Bytes, not characters: a limit of 6 holds two three-byte characters.
  if (value.size() > maxBytes) throw ApiError(kBadRequest);
  return value;
}

std::string ApiCall::OptionalText(const Parameters& parameters, std::string_view name,
                                  std::size_t maxBytes) {
  const std::string* value = parameters.Find(name);
  if (value == nullptr) return {};
  if (value->size() > maxBytes) throw ApiError(kBadRequest);
  return *value;
}

std::int64_t ApiCall::RequireId(const Parameters& parameters, std::string_view name) {
  const auto id = ParseId(RequireValue(parameters, name));
  if (!id) throw ApiError(kBadRequest);
  return *id;
}

// Digits only: signs and spaces are refused, "007" gives 7, and the length bound keeps the sum
// from overflowing.
std::optional<std::int64_t> ApiCall::ParseId(std::string_view text) {
  if (text.empty() || text.size() > kMaxIdDigits) return std::nullopt;
  std::int64_t id = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  return id;
}

// The work outlives this call, so the lambdas hold a pointer to the shared context and their own
// copies of the rest, not `this`. `work` and `refused` must likewise not refer to the call that
// made them.
HttpAnswer ApiCall::Slow(HashingPool::Lane lane, std::vector<std::string> owners,
                         std::function<Finish()> work, std::function<void(ApiCall&)> refused) {
  ApiContext* context = &context_;
  HttpAnswer answer;
  answer.later = [context, lane, owners = std::move(owners), work = std::move(work),
                  refused = std::move(refused)](ResumeAnswer resume) {
    auto job = [context, work, resume] {
      Finish finish;
      try {
        finish = work();
      } catch (const std::exception&) {
        // Out of memory while hashing, typically: a failure of the service, not of the request.
        finish = [](ApiCall&) { return Status(500); };
      }
      resume([context, finish](int worker) { return context->finish(worker, finish); });
    };
    // The job took its own copy of `resume`, so the refusal below can still use this one.
    if (context->hashing.Submit(lane, owners, std::move(job))) return;
    resume([context, refused](int worker) {
      if (!refused) return Status(503);
      // If `refused` throws, the guard's status is answered in place of the 503.
      return context->finish(worker, [refused](ApiCall& later) {
        refused(later);
        return Status(503);
      });
    });
  };
  return answer;
}

HttpAnswer ApiCall::Done() { return Xml(XmlWriter::RootText("Result", "OK")); }

HttpAnswer ApiCall::Xml(std::string document) {
  HttpAnswer answer;
  answer.body = std::move(document);
  return answer;
}

HttpAnswer ApiCall::Status(int status) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = XmlWriter::RootText("Error", std::to_string(status));
  return answer;
}

}  // namespace korvana::service
