#include "service/api/MemberApi.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "service/api/ApiError.h"
#include "service/api/SessionTokens.h"
#include "service/api/TextLimits.h"
#include "service/api/XmlWriter.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr int kTooManyRequests = 429;

// An account name is a mobile-phone number: exactly its digits, which also rules out control
// and direction characters, blanks and names that only look like another.
bool IsAccountName(std::string_view text) {
  return text.size() == TextLimits::kAccount &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Characters, not bytes: every UTF-8 byte but the continuation bytes starts one.
std::size_t CharacterCount(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  }));
}

HttpAnswer MemberAnswer(const StoredMember& member) {
  XmlWriter xml("User");
  xml.Field("Username", member.username);
  xml.Field("QQAccount", member.qq);
  xml.Field("ShopUrl", member.shopUrl);
  return ApiCall::Xml(xml.Finish());
}

}  // namespace

HttpAnswer MemberApi::SignUp(ApiCall& call) {
  const Parameters& form = call.Form();
  StoredMember member;
  member.username = ApiCall::RequireText(form, "username", TextLimits::kAccount);
  if (!IsAccountName(member.username)) throw ApiError(kBadRequest);
  const std::string password = ApiCall::RequireText(form, "password", TextLimits::kPassword);
  // New accounts only: members who signed up before keep the password they have.
  if (CharacterCount(password) < TextLimits::kShortestPassword) throw ApiError(kBadRequest);
  member.qq = ApiCall::OptionalText(form, "qq", TextLimits::kQq);
  member.shopUrl = ApiCall::OptionalText(form, "shopurl", TextLimits::kShopUrl);
  // Hashing is slow by design; a quick look first spares it for an account that exists.
  if (call.Store().Members().FindByUsername(member.username)) throw ApiError(kConflict);
  // Counted before the hashing, so that a flood of sign-ups from one address is refused
  // before it costs any.
  call.RequireQuota({"sign-up", Quota::kHour, call.Settings().signUpsPerAddressPerHour},
                    call.Peer());
  const PasswordHasher& hasher = call.Hasher();
  auto work = [&hasher, member, password]() mutable -> ApiCall::Finish {
    member.passwordHash = hasher.Hash(password);
    return [member](ApiCall& later) {
      if (!later.Store().Members().Create(member)) throw ApiError(kConflict);
      return ApiCall::Done();
    };
  };
  // Owned by the peer only: the account does not exist yet.
  return call.Slow(HashingPool::Lane::SignUp, {"p:" + call.Peer()}, std::move(work));
}

HttpAnswer MemberApi::Get(ApiCall& call) {
  const Parameters& query = call.Query();
  if (query.Find("username")) return LogIn(call);
  if (query.Find("token")) return Profile(call);
  if (query.Find("id")) return User(call);
  throw ApiError(kBadRequest);
}

HttpAnswer MemberApi::LogIn(ApiCall& call) {
  const std::string username = ApiCall::RequireValue(call.Query(), "username");
  const std::string password = ApiCall::RequireValue(call.Query(), "password");
  // No account has a longer name or password: refused before anything is counted or kept.
  if (username.size() > TextLimits::kAccount || password.size() > TextLimits::kPassword) {
    throw ApiError(kForbidden);
  }
  ApiContext& context = call.Context();
  const std::string peer = call.Peer();
  if (!context.throttle.Admit(call.Store().Throttle(), username, peer, call.Now()))
    throw ApiError(kTooManyRequests);
  const auto member = call.Store().Members().FindByUsername(username);
  const std::int64_t id = member ? member->id : 0;
  const std::string hash = member ? member->passwordHash : context.unknownAccountHash;
  auto check = [&context, username, password, peer, id, hash]() -> ApiCall::Finish {
    // Checked for an unknown account too, against a hash of the same cost, and only then
    // refused: both take the same time.
    const bool matches = context.hasher.Verify(hash, password);
    const bool right = matches && id != 0;
    const std::string upgraded =
        right && context.hasher.IsWeaker(hash) ? context.hasher.Hash(password) : std::string();
    return [&context, username, peer, id, hash, right, upgraded](ApiCall& later) {
      if (!right) {
        HttpAnswer refusal = ApiCall::Status(kForbidden);
        refusal.delay = context.throttle.Failed(later.Store().Throttle(), username, peer);
        return refusal;
      }
      context.throttle.Succeeded(later.Store().Throttle(), username, peer, later.Now());
      MemberStore& members = later.Store().Members();
      if (!upgraded.empty()) members.SetPasswordHash(id, hash, upgraded);
      return NewSession(later, id);
    };
  };
  // The same lane and owners whether the account exists or not: its queue tells nothing either.
  return call.Slow(HashingPool::Lane::LogIn, {"p:" + peer, "a:" + username}, std::move(check),
                   [&context, username, peer](ApiCall& later) {
                     context.throttle.Withdraw(later.Store().Throttle(), username, peer);
                   });
}

HttpAnswer MemberApi::NewSession(ApiCall& call, std::int64_t member) {
  MemberStore& members = call.Store().Members();
  const std::string token = SessionTokens::Create();
  members.AddSession(SessionTokens::Digest(token), member, call.Now());
  members.PruneSessions(member, call.Settings().sessionsPerMember,
                        call.Now() - call.Settings().sessionIdleSeconds);
  XmlWriter xml("Login");
  xml.Field("View_Token", token);
  xml.Field("Id", std::to_string(member));
  return ApiCall::Xml(xml.Finish());
}

HttpAnswer MemberApi::Profile(ApiCall& call) {
  const std::int64_t id = call.RequireMember();
  const auto member = call.Store().Members().FindById(id);
  if (!member) throw ApiError(kForbidden);
  return MemberAnswer(*member);
}

HttpAnswer MemberApi::User(ApiCall& call) {
  const std::int64_t id = ApiCall::RequireId(call.Query(), "id");
  const auto member = call.Store().Members().FindById(id);
  if (!member) throw ApiError(kNotFound);
  return MemberAnswer(*member);
}

HttpAnswer MemberApi::OnlineCount(ApiCall& call) {
  const std::int64_t count =
      call.Store().Members().CountSeenSince(call.Now() - kOnlineWindowSeconds);
  return ApiCall::Xml(XmlWriter::RootText("Online", std::to_string(count)));
}

HttpAnswer MemberApi::UpdatePresence(ApiCall& call) {
  const std::int64_t id = call.RequireMember();
  call.Store().Members().MarkSeen(id, call.Now());
  return ApiCall::Done();
}

}  // namespace korvana::service
