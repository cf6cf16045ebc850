// The log-in throttle's own bookkeeping in the store of each engine, where the service cannot
// show it: an attempt that was never checked is taken back, lockout included; counts lapse; the
// addresses remembered per account and the records kept are bounded.

#include "service/api/LoginThrottle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/StoreEngines.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

constexpr const char* kAccount = "13800000001";

class LoginThrottleTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const auto engine = OpenStoreEngine(Database());
    store_ = engine->Connect();
    engine->Migrate(*store_);
  }

  ThrottleStore& Store() { return store_->Throttle(); }

  std::unique_ptr<StoreConnection> store_;
};

TEST_P(LoginThrottleTest, AnAttemptTakenBackCountsForNothing) {
  settings.failuresBeforeLockout = 2;
  const LoginThrottle throttle(settings);
  const std::time_t now = 1000;
  EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.2", now));
  EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.2", now))
      << "the second reaches the lockout";
  EXPECT_FALSE(throttle.Admit(Store(), kAccount, "127.0.0.2", now));
  throttle.Withdraw(Store(), kAccount, "127.0.0.2");
  EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.3", now)) << "the lockout went with it";
  EXPECT_FALSE(throttle.Admit(Store(), kAccount, "127.0.0.4", now));
}

// A refused attempt counts under none of its keys: the peer's count is not raised by attempts
// at a locked account, nor the account's by attempts from a locked peer.
TEST_P(LoginThrottleTest, ARefusedAttemptCountsUnderNoKey) {
  EXPECT_TRUE(Store().Count({{"a:x", 1}, {"p:1", 10}}, 1000, 60)) << "locks a:x";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Store().Count({{"a:x", 1}, {"p:1", 10}}, 1000, 60));
  EXPECT_EQ(Store().Failures("p:1"), 1);
  EXPECT_TRUE(Store().Count({{"a:y", 10}, {"p:2", 1}}, 1000, 60)) << "locks p:2";
  EXPECT_FALSE(Store().Count({{"a:y", 10}, {"p:2", 1}}, 1000, 60));
  EXPECT_EQ(Store().Failures("a:y"), 1) << "counted before the locked key, then rolled back";
}

// Failures further apart than the window never add up to a lockout, and a lockout that ran out
// starts the count afresh.
TEST_P(LoginThrottleTest, CountsLapseAfterTheWindow) {
  settings.failuresBeforeLockout = 3;
  settings.lockoutSeconds = 100;
  const LoginThrottle throttle(settings);
  std::time_t now = 1000;
  for (int i = 0; i < 5; ++i, now += 101) {
    EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.2", now)) << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.2", now));
  EXPECT_FALSE(throttle.Admit(Store(), kAccount, "127.0.0.2", now + 99)) << "locked to the end";
  now += 101;
  EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.2", now));
  EXPECT_TRUE(throttle.Admit(Store(), kAccount, "127.0.0.2", now)) << "counted from one again";
}

// An account remembers the addresses it logged in from most recently; letter case aside, an
// account is one.
TEST_P(LoginThrottleTest, AnAccountRemembersItsMostRecentPeers) {
  settings.failuresBeforeLockout = 1;
  const LoginThrottle throttle(settings);
  const std::size_t peers = LoginThrottle::kKnownPeersPerAccount + 1;
  for (std::size_t i = 0; i < peers; ++i) {
    throttle.Succeeded(Store(), "Ab", "10.0.0." + std::to_string(i),
                       1000 + static_cast<std::time_t>(i));
  }
  EXPECT_FALSE(Store().IsKnownPeer("ab", "10.0.0.0")) << "the oldest went";
  for (std::size_t i = 1; i < peers; ++i) {
    EXPECT_TRUE(Store().IsKnownPeer("ab", "10.0.0." + std::to_string(i))) << i;
  }
  // A stranger locks the account out for strangers, not for a known address.
  EXPECT_TRUE(throttle.Admit(Store(), "aB", "192.0.2.1", 1000));
  EXPECT_FALSE(throttle.Admit(Store(), "AB", "10.0.0.0", 1000)) << "no longer known";
  EXPECT_TRUE(throttle.Admit(Store(), "ab", "10.0.0.1", 1000));
}

TEST_P(LoginThrottleTest, PruningKeepsWhatIsInForceWithinTheCaps) {
  // In force at 1000 with a window of 100: locked, or failed within the window.
  ASSERT_TRUE(Store().Count({{"locked", 1}}, 800, 300));
  ASSERT_TRUE(Store().Count({{"recent", 5}}, 950, 100));
  ASSERT_TRUE(Store().Count({{"older", 5}}, 920, 100));
  ASSERT_TRUE(Store().Count({{"stale", 5}}, 850, 100));
  ASSERT_TRUE(Store().Count({{"withdrawn", 5}}, 990, 100));
  Store().Uncount({"withdrawn", 5});
  for (int i = 0; i < 3; ++i) Store().RememberPeer("acct" + std::to_string(i), "p", 100 + i, 4);
  Store().RememberPeer("acct0", "q", 90, 4);
  Store().Prune(1000, 100, 2, 2);
  EXPECT_EQ(Store().Failures("stale"), 0);
  EXPECT_EQ(Store().Failures("older"), 0) << "the oldest beyond the cap";
  EXPECT_EQ(Store().Failures("locked"), 1);
  EXPECT_EQ(Store().Failures("recent"), 1);
  EXPECT_FALSE(Store().IsKnownPeer("acct0", "p")) << "logged in longest ago";
  EXPECT_FALSE(Store().IsKnownPeer("acct0", "q"));
  EXPECT_TRUE(Store().IsKnownPeer("acct1", "p"));
  EXPECT_TRUE(Store().IsKnownPeer("acct2", "p"));
}

KORVANA_ON_EVERY_ENGINE(LoginThrottleTest);

}  // namespace
}  // namespace korvana::service::test
