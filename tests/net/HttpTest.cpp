/*
 * Exercises HttpGet, HttpPost and Perform against a scripted server on the loopback interface. A
 * typical test queues replies, makes calls, then compares the returned status and answer, and
 * often the requests the server recorded. A call that gets no complete answer returns 0, and a
 * failed get also empties the answer string. The limits are shared state set through
 * SetHttpLimits, so the fixture lowers them before each test and puts the defaults back
 * afterwards.
 */
#include "net/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <cstdint>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/ServiceApi.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/Socket.h"

namespace korvana {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedReply;
using test::Socket;

// The chunked reply over the cap spells its chunk size as hexadecimal 1001, which is 4097, so that
// literal must change together with this value.
constexpr std::size_t kTestCap = 4096;

class HttpTest : public testing::Test {
 protected:
  // Short limits keep the failure tests quick: a server that never answers is given up on after
  // about one second instead of the default thirty.
  void SetUp() override {
    HttpLimits limits;
    limits.connectTimeoutMs = 2000;
    limits.lowSpeedTimeSeconds = 1;
    limits.maxAnswerBytes = kTestCap;
    SetHttpLimits(limits);
  }
  // Without this, tests that run later in the same process would inherit the small cap and the
  // short timeouts.
  void TearDown() override { SetHttpLimits(HttpLimits{}); }

  std::string Url(const std::string& target = "/x") const { return server_.BaseUrl() + target; }

  // GoogleTest builds a new fixture for each test, so the queue and the recorded requests start
  // out fresh and request counts can be compared exactly.
  ScriptedHttpServer server_;
};

TEST_F(HttpTest, GetAsksForXmlAndReturnsTheBody) {
  server_.Enqueue(ScriptedReply::Status(200, "<r>中</r>"));
  std::string answer;
  EXPECT_EQ(HttpGet(Url("/tasks?price=99,188"), answer), 200);
  EXPECT_EQ(answer, "<r>中</r>");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/tasks?price=99,188");
  EXPECT_EQ(requests[0].Header("Accept"), "application/xml");
}

TEST_F(HttpTest, PostSendsTheExactFormBodyWithoutAccept) {
  // Mixes raw UTF-8, a space, a plus sign, an existing percent escape and a line break, so any
  // encoding or trimming on the way would show. The length is 25 + 3000 = 3025 bytes, which
  // Content-Length must repeat.
  const std::string body = "price=9&note=\xE4\xB8\xAD a+b%26\r\n" + std::string(3000, 'x');
  server_.Enqueue(ScriptedReply::Status(200, "ignored"));
  EXPECT_EQ(HttpPost(Url("/task?token=t"), body), 200);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/task?token=t");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(requests[0].body, body);
  EXPECT_FALSE(requests[0].Header("Accept").has_value());
}

TEST_F(HttpTest, EmptyPostBodyStillCarriesTheFormContentType) {
  server_.Enqueue(ScriptedReply::Status(200));
  EXPECT_EQ(HttpPost(Url(), ""), 200);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Content-Length"), "0");
  EXPECT_EQ(requests[0].body, "");
}

TEST_F(HttpTest, EveryStatusIsReturnedAsItIs) {
  for (const int status : {200, 201, 204, 302, 400, 403, 404, 409, 500, 503}) {
    // HTTP allows no body with a 204, so that status is paired with an empty one; the others carry
    // text to show that error answers deliver their body too.
    const std::string body = status == 204 ? "" : "body " + std::to_string(status);
    server_.Enqueue(ScriptedReply::Status(status, body));
    std::string answer;
    EXPECT_EQ(HttpGet(Url(), answer), status);
    EXPECT_EQ(answer, body) << status;
    server_.Enqueue(ScriptedReply::Status(status, body));
    EXPECT_EQ(HttpPost(Url(), "a=1"), status);
  }
}

TEST_F(HttpTest, RedirectIsNotFollowed) {
  server_.Enqueue(ScriptedReply::Status(301, "moved", "Location: " + Url("/elsewhere") + "\r\n"));
  // A client that followed the Location header would get this reply, and the test would then see
  // 200, "followed" and a second request.
  server_.SetDefaultReply(ScriptedReply::Status(200, "followed"));
  std::string answer;
  EXPECT_EQ(HttpGet(Url("/here"), answer), 301);
  EXPECT_EQ(answer, "moved");
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HttpTest, AnswerBytesArriveUnchanged) {
  // The explicit length 8 is needed because the literal starts with a null byte, which would
  // otherwise end the string at once. Together with 4088 fill bytes the body is 4096 long, just
  // the cap.
  const std::string body = std::string("\0\x01\xFF<r>\r\n", 8) + std::string(kTestCap - 8, 'y');
  server_.Enqueue(ScriptedReply::Status(200, body));
  std::string answer;
  EXPECT_EQ(HttpGet(Url(), answer), 200);
  EXPECT_EQ(answer, body);  // exactly at the cap is still whole
}

TEST_F(HttpTest, GetReplacesWhatTheAnswerHeld) {
  server_.Enqueue(ScriptedReply::Status(200, "new"));
  server_.Enqueue(ScriptedReply::Status(200, ""));
  std::string answer = "old text";
  EXPECT_EQ(HttpGet(Url(), answer), 200);
  EXPECT_EQ(answer, "new");
  EXPECT_EQ(HttpGet(Url(), answer), 200);  // an empty 200 body
  EXPECT_EQ(answer, "");
}

struct FailureCase {
  const char* name;
  ScriptedReply reply;
};

// Every way an answer can fail to arrive whole: each must read as no answer at all, so that a
// truncated list never looks complete.
TEST_F(HttpTest, IncompleteAnswersCountAsNoAnswer) {
  // One byte over the cap is enough: 4097 bytes must be refused where 4096 are accepted in full.
  const std::string big(kTestCap + 1, 'z');
  const FailureCase cases[] = {
      {"closed without a byte", ScriptedReply::Close()},
      {"never answers", ScriptedReply::NeverAnswer()},
      {"body shorter than announced", ScriptedReply::Truncated(200, "<L><T>", 500)},
      {"head cut off", ScriptedReply::Raw("HTTP/1.1 200 OK\r\nContent-Le")},
      {"announced over the cap", ScriptedReply::Status(200, big)},
      {"unannounced over the cap", ScriptedReply::Raw("HTTP/1.1 200 OK\r\n\r\n" + big)},
      {"chunked over the cap",
       ScriptedReply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1001\r\n" + big +
                          "\r\n0\r\n\r\n")},
      {"chunked cut short",
       ScriptedReply::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc")},
      {"not HTTP", ScriptedReply::Raw("<html>hello</html>")},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Enqueue(c.reply);
    // The old text proves that a failed get clears the answer, so a caller can't mistake earlier
    // content or a partial body for a result.
    std::string answer = "stale";
    EXPECT_EQ(HttpGet(Url(), answer), 0);
    EXPECT_EQ(answer, "");
    // Each call uses up one queued reply, so the same failure is queued again for the post.
    server_.Enqueue(c.reply);
    EXPECT_EQ(HttpPost(Url(), "a=1"), 0);
  }
}

TEST_F(HttpTest, RefusedConnectionIsNoAnswer) {
  // A bound socket that does not listen refuses connections for as long as it is held.
  const Socket holder = Socket::BoundToLoopback();
  ASSERT_TRUE(holder.IsOpen());
  const std::string url = "http://127.0.0.1:" + std::to_string(holder.Port()) + "/x";

  std::string answer = "stale";
  EXPECT_EQ(HttpGet(url, answer), 0);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(HttpPost(url, "a=1"), 0);
}

TEST_F(HttpTest, ConnectionThatNeverCompletesEndsAtTheConnectLimit) {
  // A listener that never accepts, with its queue already full: the system drops further
  // connection attempts, so the client waits for the handshake until its own limit.
  const Socket listener = Socket::BoundToLoopback();
  ASSERT_TRUE(listener.IsOpen());
  ASSERT_EQ(listen(listener.Fd(), 0), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(listener.Port()));
  std::vector<Socket> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking sockets let connect return at once even when the handshake can't finish, so its
    // result is not checked. The vector keeps them open until the test ends, which holds the queue
    // full during both calls.
    Socket& filler = fillers.emplace_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    ASSERT_TRUE(filler.IsOpen());
    connect(filler.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // Starts from the fixture's limits so that only the connect timeout changes, and TearDown undoes
  // it.
  HttpLimits limits = GetHttpLimits();
  limits.connectTimeoutMs = 300;
  SetHttpLimits(limits);
  const std::string url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/x";

  std::string answer = "stale";
  EXPECT_EQ(HttpGet(url, answer), 0);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(HttpPost(url, "a=1"), 0);
}

TEST_F(HttpTest, OnlyHttpSchemesAreUsed) {
  // None of these URLs reaches the scripted server; each must end as a failure with an emptied
  // answer, even where the file scheme names something readable.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "dict://127.0.0.1/x"}) {
    std::string answer = "stale";
    EXPECT_EQ(HttpGet(url, answer), 0) << url;
    EXPECT_EQ(answer, "") << url;
    EXPECT_EQ(HttpPost(url, "a=1"), 0) << url;
  }
}

TEST_F(HttpTest, PerformUsesTheRequestsMethod) {
  server_.Enqueue(ScriptedReply::Status(200, "<L/>"));
  server_.Enqueue(ScriptedReply::Status(409, "exists"));
  std::string answer;
  // The request object decides between get and post here. The second reply's body "exists" is
  // dropped, so the answer still holds the list from the first call.
  EXPECT_EQ(Perform(api::ListTasks(server_.BaseUrl(), u""), answer), 200);
  EXPECT_EQ(answer, "<L/>");
  EXPECT_EQ(Perform(api::SignUp(server_.BaseUrl(), u"1", u"2", u"3", u"4"), answer), 409);
  EXPECT_EQ(answer, "<L/>");  // a post leaves the answer alone
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/tasks?price=");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/user");
  EXPECT_EQ(requests[1].body, "username=1&password=2&qq=3&shopurl=4");
}

TEST_F(HttpTest, CallsRunOnManyThreadsAtOnce) {
  server_.SetDefaultReply(ScriptedReply::Status(200, "<r>ok</r>"));
  constexpr int kThreads = 6;
  constexpr int kCalls = 5;
  std::vector<int> whole(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it. Each thread writes only
    // its own element of a vector that is never resized, so the counters need no lock.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        std::string answer;
        if (HttpGet(Url("/t" + std::to_string(t)), answer) == 200 && answer == "<r>ok</r>") {
          ++whole[t];
        }
        if (HttpPost(Url(), "a=" + std::to_string(i)) == 200) ++whole[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Counted after the joins: five gets and five posts make 10 per thread, and six threads make 60
  // requests at the server.
  for (const int count : whole) EXPECT_EQ(count, 2 * kCalls);
  EXPECT_EQ(server_.Requests().size(), static_cast<std::size_t>(2 * kThreads * kCalls));
}

TEST_F(HttpTest, LimitsAreReadBack) {
  HttpLimits limits;
  limits.connectTimeoutMs = 1234;
  limits.maxAnswerBytes = 99;
  SetHttpLimits(limits);
  EXPECT_EQ(GetHttpLimits().connectTimeoutMs, 1234);
  EXPECT_EQ(GetHttpLimits().maxAnswerBytes, 99u);
}

// Uses a plain test and a freshly built struct, so the fixture's lowered limits play no part. The
// cap of 64u << 20 is 67108864 bytes.
TEST(HttpLimitsTest, DefaultsMatchTheSettings) {
  const HttpLimits limits;
  EXPECT_EQ(limits.connectTimeoutMs, 10000);
  EXPECT_EQ(limits.lowSpeedBytesPerSecond, 1);
  EXPECT_EQ(limits.lowSpeedTimeSeconds, 30);
  EXPECT_EQ(limits.maxAnswerBytes, 64u << 20);
}

}  // namespace
}  // namespace korvana
