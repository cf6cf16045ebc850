#pragma once

// What every request of the API shares, whichever worker runs it: the settings, the hasher and
// its threads, the hall cache, the chat claims and mail marks, the session cache, the log-in
// throttle and the housekeeping.

#include <functional>
#include <string>

#include "service/api/ApiSettings.h"
#include "service/api/Clock.h"
#include "service/api/HallCache.h"
#include "service/api/HashingPool.h"
#include "service/api/Housekeeping.h"
#include "service/api/LoginThrottle.h"
#include "service/api/MailMarks.h"
#include "service/api/MessageClaims.h"
#include "service/api/PasswordHasher.h"
#include "service/api/SessionCache.h"
#include "service/api/StoreWatch.h"
#include "service/http/HttpMessages.h"

namespace korvana::service {

class ApiCall;

struct ApiContext {
  ApiContext(const Clock& clock, PasswordCost cost, const ApiSettings& settings)
      : clock(clock),
        settings(settings),
        hasher(cost),
        unknownAccountHash(hasher.Hash("no such account")),
        hall(settings.cacheHall, settings.hallCacheBytes),
        throttle(settings),
        hashing(settings.hashingThreads, settings.hashingQueue, settings.hashingPerOwner),
        housekeeping(settings.chatRetentionSeconds, throttle) {}

  const Clock& clock;
  const ApiSettings settings;
  const PasswordHasher hasher;
  // Checked in place of a member's hash when the account does not exist, so that such a log-in
  // takes as long as a wrong password and does not tell which accounts exist.
  const std::string unknownAccountHash;
  HallCache hall;
  MessageClaims claims;
  // Answer empty polls and check sessions from memory; `watch` keeps them up to date from the
  // store's events.
  MailMarks mail;
  SessionCache sessions;
  StoreWatch watch{mail, sessions};
  LoginThrottle throttle;
  HashingPool hashing;
  Housekeeping housekeeping;
  // Runs the last step of slow work with the worker's database connection, refusals and
  // failures turned into statuses as for every request. Set by the service.
  std::function<HttpAnswer(int worker, const std::function<HttpAnswer(ApiCall&)>& step)> finish;
};

}  // namespace korvana::service
