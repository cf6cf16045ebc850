#pragma once

// Sign-up, log-in, member records and presence.

#include <cstdint>

#include "service/api/ApiCall.h"
#include "service/http/HttpMessages.h"

namespace korvana::service {

class MemberApi {
 public:
  // POST /user; the password is hashed on the hashing threads.
  static HttpAnswer SignUp(ApiCall& call);
  // GET /user: log-in with username and password, the own profile with a token, or any
  // member's record with an id.
  static HttpAnswer Get(ApiCall& call);
  // GET /user/online
  static HttpAnswer OnlineCount(ApiCall& call);
  // GET /user/update
  static HttpAnswer UpdatePresence(ApiCall& call);

  // How long after the last presence report a member still counts as online.
  static constexpr int kOnlineWindowSeconds = 60;

 private:
  // The password is checked on the hashing threads; attempts are counted before, per account
  // and per peer (a growing delay, then 429 for a while; LoginThrottle).
  static HttpAnswer LogIn(ApiCall& call);
  static HttpAnswer NewSession(ApiCall& call, std::int64_t member);
  static HttpAnswer Profile(ApiCall& call);
  static HttpAnswer User(ApiCall& call);
};

}  // namespace korvana::service
