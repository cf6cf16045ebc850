/*
 * Answers the requests about members: sign-up, log-in, profiles and presence. Get serves three
 * requests and picks one by the parameters present. Log-in creates the token that RequireMember
 * later asks for in Profile and UpdatePresence. Refusals are thrown as ApiError with the status,
 * so the code after a check can rely on it.
 */
#include "service/MemberApi.h"

#include <string>

#include "service/ApiError.h"
#include "service/MemberStore.h"
#include "service/SessionTokens.h"
#include "service/XmlWriter.h"

namespace korvana::service {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;

// Shared by Profile and User, so a member's own view and the view by id show the same three
// fields; the password hash stays out.
HttpAnswer MemberAnswer(const StoredMember& member) {
  XmlWriter xml("User");
  xml.Field("Username", member.username);
  xml.Field("QQAccount", member.qq);
  xml.Field("ShopUrl", member.shopUrl);
  return ApiCall::Xml(xml.Finish());
}

// Optional fields that are not sent are stored as empty text instead of being refused.
std::string ValueOrEmpty(const Parameters& parameters, std::string_view name) {
  const std::string* value = parameters.Find(name);
  return value ? *value : std::string();
}

}  // namespace

HttpAnswer MemberApi::SignUp(ApiCall& call) {
  const Parameters& form = call.Form();
  StoredMember member;
  member.username = ApiCall::RequireText(form, "username");
  const std::string& password = ApiCall::RequireText(form, "password");
  member.qq = ValueOrEmpty(form, "qq");
  member.shopUrl = ValueOrEmpty(form, "shopurl");
  MemberStore members(call.Db());
  // Hashing is slow by design; a quick look first spares it for an account that exists.
  if (members.FindByUsername(member.username)) throw ApiError(kConflict);
  member.passwordHash = call.Hasher().Hash(password);
  // Another sign-up may take the name while this one is hashing, so an empty result from Create is
  // a conflict too.
  if (!members.Create(member)) throw ApiError(kConflict);
  return ApiCall::Done();
}

HttpAnswer MemberApi::Get(ApiCall& call) {
  const Parameters& query = call.Query();
  // The order decides when several are present: a query with both username and token is a log-in.
  if (query.Find("username")) return LogIn(call);
  if (query.Find("token")) return Profile(call);
  if (query.Find("id")) return User(call);
  throw ApiError(kBadRequest);
}

HttpAnswer MemberApi::LogIn(ApiCall& call) {
  const std::string& username = ApiCall::RequireValue(call.Query(), "username");
  const std::string& password = ApiCall::RequireValue(call.Query(), "password");
  MemberStore members(call.Db());
  const auto member = members.FindByUsername(username);
  // An unknown account and a wrong password get the same 403. The member is tested first because
  // Verify needs its hash.
  if (!member || !call.Hasher().Verify(member->passwordHash, password)) {
    throw ApiError(kForbidden);
  }
  const std::string token = SessionTokens::Create();
  // The store gets only the digest; the token itself goes to the client in the answer.
  members.AddSession(SessionTokens::Digest(token), member->id, call.Now());
  XmlWriter xml("Login");
  xml.Field("View_Token", token);
  xml.Field("Id", std::to_string(member->id));
  return ApiCall::Xml(xml.Finish());
}

HttpAnswer MemberApi::Profile(ApiCall& call) {
  const std::int64_t id = call.RequireMember();
  const auto member = MemberStore(call.Db()).FindById(id);
  // A token can name a member who is no longer found; that is a 403 here, while an unknown id in
  // User is a 404.
  if (!member) throw ApiError(kForbidden);
  return MemberAnswer(*member);
}

HttpAnswer MemberApi::User(ApiCall& call) {
  const std::int64_t id = ApiCall::RequireId(call.Query(), "id");
  const auto member = MemberStore(call.Db()).FindById(id);
  if (!member) throw ApiError(kNotFound);
  return MemberAnswer(*member);
}

HttpAnswer MemberApi::OnlineCount(ApiCall& call) {
  const std::int64_t count =
      MemberStore(call.Db()).CountSeenSince(call.Now() - kOnlineWindowSeconds);
  return ApiCall::Xml(XmlWriter::RootText("Online", std::to_string(count)));
}

HttpAnswer MemberApi::UpdatePresence(ApiCall& call) {
  const std::int64_t id = call.RequireMember();
  // Uses the call's time, as OnlineCount does, so both go by the same clock.
  MemberStore(call.Db()).MarkSeen(id, call.Now());
  return ApiCall::Done();
}

}  // namespace korvana::service
