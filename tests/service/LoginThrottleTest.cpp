// The log-in throttle's own bookkeeping, where the service cannot show it: an attempt that was
// never checked is taken back, lockout included.

#include "service/api/LoginThrottle.h"

#include <gtest/gtest.h>

namespace korvana::service::test {
namespace {

TEST(LoginThrottleTest, AnAttemptTakenBackCountsForNothing) {
  ApiSettings settings;
  settings.failuresBeforeLockout = 2;
  LoginThrottle throttle(settings);
  const std::time_t now = 1000;
  EXPECT_TRUE(throttle.Admit("13800000001", "127.0.0.2", now));
  EXPECT_TRUE(throttle.Admit("13800000001", "127.0.0.2", now)) << "the second reaches the lockout";
  EXPECT_FALSE(throttle.Admit("13800000001", "127.0.0.2", now));
  throttle.Withdraw("13800000001", "127.0.0.2");
  EXPECT_TRUE(throttle.Admit("13800000001", "127.0.0.3", now)) << "the lockout went with it";
  EXPECT_FALSE(throttle.Admit("13800000001", "127.0.0.4", now));
}

}  // namespace
}  // namespace korvana::service::test
