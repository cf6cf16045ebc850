// A service behind a balancer: requests from a trusted balancer count as the client its
// X-Forwarded-For names, for the quotas as for every per-address rule; anyone else's header is
// ignored, and the balancer's own connections are not capped per peer.

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <string>
#include <vector>

#include "tests/service/RawHttp.h"
#include "tests/service/ServiceFixture.h"

namespace korvana::service::test {
namespace {

constexpr const char* kBalancer = "127.0.0.1";
constexpr const char* kStranger = "127.0.0.2";

class BalancerTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before starting a service.
    if (IsSkipped() || HasFailure()) return;
    limits.trustedProxies = {boost::asio::ip::make_address(kBalancer)};
    limits.maxConnectionsPerPeer = 2;
    settings.signUpsPerAddressPerHour = 1;
    StartService();
  }

  // A sign-up sent from `from`, with the X-Forwarded-For field `forwardedFor` when not empty.
  int SignUpFrom(const std::string& from, const std::string& forwardedFor) {
    // The counter gives each attempt a new username, 13910000001 first, so a refusal can't come
    // from a name already taken.
    const std::string body =
        "username=139" + std::to_string(10000000 + ++signUps_) + "&password=secret1&qq=1&shopurl=u";
    // Closing after the answer is what lets ReadToEnd finish.
    std::string request =
        "POST /user HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!forwardedFor.empty()) request += "X-Forwarded-For: " + forwardedFor + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const Socket socket = RawHttp::Connect(apiHostPort, from);
    EXPECT_TRUE(socket.IsOpen()) << from;
    if (!socket.IsOpen()) return 0;
    RawHttp::Send(socket, request);
    return RawHttp::StatusOf(RawHttp::ReadToEnd(socket));
  }

 private:
  int signUps_ = 0;
};

TEST_P(BalancerTest, TheBalancersClientsHaveAQuotaEachAndAStrangerCannotClaimOne) {
  EXPECT_EQ(SignUpFrom(kBalancer, "198.51.100.1"), 200);
  EXPECT_EQ(SignUpFrom(kBalancer, "198.51.100.1"), 429) << "the same client again";
  EXPECT_EQ(SignUpFrom(kBalancer, "203.0.113.9, 198.51.100.1"), 429)
      << "an address the client put in front of the balancer's is not who it is";
  EXPECT_EQ(SignUpFrom(kBalancer, "198.51.100.2"), 200) << "another client of the balancer";

  EXPECT_EQ(SignUpFrom(kStranger, "198.51.100.3"), 200);
  EXPECT_EQ(SignUpFrom(kStranger, "198.51.100.4"), 429)
      << "a stranger's X-Forwarded-For is ignored: both sign-ups are its own";
}

TEST_P(BalancerTest, TheBalancersConnectionsAreNotCappedPerPeer) {
  const auto openIdle = [this](const std::string& from, int count) {
    std::vector<Socket> sockets;
    for (int i = 0; i < count; ++i) sockets.push_back(RawHttp::Connect(apiHostPort, from));
    return sockets;
  };
  const auto statusOn = [](const Socket& socket) {
    RawHttp::Send(socket, "GET /tasks?price= HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    return RawHttp::StatusOf(RawHttp::ReadToEnd(socket));
  };
  // All seven connections are opened before the first request, because each request ends its
  // connection and would free a place under the cap.
  const std::vector<Socket> balancer = openIdle(kBalancer, 4);
  const std::vector<Socket> stranger = openIdle(kStranger, 3);
  for (const Socket& socket : balancer) EXPECT_EQ(statusOn(socket), 200);
  EXPECT_EQ(statusOn(stranger[0]), 200);
  EXPECT_EQ(statusOn(stranger[1]), 200);
  EXPECT_EQ(statusOn(stranger[2]), 503) << "beyond the cap of 2 for one peer";
}

KORVANA_ON_EVERY_ENGINE(BalancerTest);

}  // namespace
}  // namespace korvana::service::test
