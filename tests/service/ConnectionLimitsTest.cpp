// Who a peer is for every per-address rule, and the bytes connections may hold for peers.

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <memory>
#include <string>

#include "service/http/BufferBudget.h"
#include "service/http/PeerAddress.h"

namespace korvana::service::test {
namespace {

// Checks what the per-peer limits rest on: the key an address is counted under, and the budget of
// bytes that is taken and given back under such keys. The address tests run tables of input and
// expected text through PeerAddress and ForwardedPeer. The budget tests are each one sequence on a
// single BufferBudget, so an expectation depends on what the lines before it took or gave back.
TEST(PeerAddressTest, IPv4IsTheAddressAndIPv6ItsSlash64) {
  struct Case {
    const char* remote;
    const char* peer;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"203.0.113.7", "203.0.113.7"},
      {"255.0.10.99", "255.0.10.99"},
      {"::ffff:203.0.113.7", "203.0.113.7"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PeerAddress(boost::asio::ip::make_address(c.remote)), c.peer) << c.remote;
  }
}

// Behind a trusted balancer the client is the last X-Forwarded-For entry: the one the balancer
// saw. Whatever else the value holds, a bad last entry leaves the balancer itself.
TEST(PeerAddressTest, AForwardedClientIsTheLastEntryOrElseTheBalancer) {
  struct Case {
    const char* forwardedFor;
    const char* peer;
  };
  const Case cases[] = {
      {"203.0.113.5", "203.0.113.5"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"198.51.100.1, 203.0.113.5", "203.0.113.5"},
      {"unknown,203.0.113.5", "203.0.113.5"},
      {" \t203.0.113.5 ", "203.0.113.5"},
      {"::ffff:203.0.113.5", "203.0.113.5"},
      {"2001:db8:1:2::9", "2001:db8:1:2::/64"},
      {"", "10.0.0.1"},
      {"unknown", "10.0.0.1"},
      {"203.0.113.5, ", "10.0.0.1"},
      {"203.0.113.5:4711", "10.0.0.1"},
      {"[2001:db8::1]", "10.0.0.1"},
      {"203.0.113.5 198.51.100.1", "10.0.0.1"},
      {"203.0.113.256", "10.0.0.1"},
      {"203.0.113.05", "10.0.0.1"},
      {"203.0.113.1234", "10.0.0.1"},
      {"203.0.113", "10.0.0.1"},
      {"203.0.113.5.", "10.0.0.1"},
      {"203.0.113.5.6", "10.0.0.1"},
      {"203..113.5", "10.0.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForwardedPeer(c.forwardedFor, "10.0.0.1"), c.peer) << '"' << c.forwardedFor << '"';
  }
}

TEST(BufferBudgetTest, BoundsEachPeerAndTheTotal) {
  BufferBudget budget(100, 60);
  EXPECT_TRUE(budget.TryTake("a", 60));
  EXPECT_FALSE(budget.TryTake("a", 1)) << "a's share is used";
  EXPECT_TRUE(budget.TryTake("b", 40));
  EXPECT_FALSE(budget.TryTake("c", 1)) << "the total is used";
  // This leaves a with 30 and the total at 70, so c's 30 fills it to exactly 100.
  budget.Give("a", 30);
  EXPECT_TRUE(budget.TryTake("c", 30));
  EXPECT_EQ(budget.Held(), 100u);
  budget.Give("a", 30);
  budget.Give("b", 40);
  budget.Give("c", 30);
  EXPECT_EQ(budget.Held(), 0u);
  EXPECT_TRUE(budget.TryTake("a", 60)) << "everything given back is free again";
}

// A cached answer that many connections write at once is in memory once.
TEST(BufferBudgetTest, ASharedAnswerCountsOnceWhileAnyConnectionHoldsIt) {
  BufferBudget budget(100, 10);
  const auto answer = std::make_shared<const std::string>(80, 'x');
  // The 80 bytes exceed the 10 a peer may hold, yet they fit, since a shared take names no peer.
  // The string's address identifies it: 50 takes hold 80 bytes, not 4000.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(budget.TryTakeShared(answer.get(), answer->size()));
  EXPECT_EQ(budget.Held(), 80u);
  const auto other = std::make_shared<const std::string>(30, 'y');
  EXPECT_FALSE(budget.TryTakeShared(other.get(), other->size())) << "a second one does not fit";
  for (int i = 0; i < 49; ++i) budget.GiveShared(answer.get());
  EXPECT_EQ(budget.Held(), 80u) << "one connection still holds it";
  budget.GiveShared(answer.get());
  EXPECT_EQ(budget.Held(), 0u);
  EXPECT_TRUE(budget.TryTakeShared(other.get(), other->size()));
}

}  // namespace
}  // namespace korvana::service::test
