// The HTTP server's workers: each runs the connections it was given, so a handler that takes
// its time holds only its own worker, and slow work comes back to the worker (and so the
// database connection) its connection belongs to.

#include "service/http/HttpServer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/RawHttp.h"

namespace korvana::service::test {
namespace {

using namespace std::chrono_literals;

constexpr char kEnd = '!';

HttpAnswer Text(std::string text) {
  HttpAnswer answer;
  answer.contentType = "text/plain";
  answer.body = std::move(text) + kEnd;
  return answer;
}

// The body of the answer read off the socket, without its end mark; empty when none came.
std::string Body(const Socket& socket) {
  const std::string answer = RawHttp::ReadUntil(socket, std::string(1, kEnd));
  if (RawHttp::StatusOf(answer) != 200) return {};
  const std::size_t start = answer.find("\r\n\r\n");
  if (start == std::string::npos || answer.back() != kEnd) return {};
  return answer.substr(start + 4, answer.size() - start - 5);
}

void Ask(const Socket& socket, const std::string& path) {
  RawHttp::Send(socket, "GET " + path + " HTTP/1.1\r\nHost: test\r\n\r\n");
}

// An answer far larger than what a socket takes at once from a peer that reads little at a
// time, with bytes that tell where a piece went missing or came twice.
constexpr std::size_t kLargeBytes = 16u << 20;

std::string LargeBody() {
  std::string body(kLargeBytes, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + (i / 7) % 26);
  return body;
}

std::string AnswerHead(std::size_t length, bool close) {
  return "HTTP/1.1 200 OK\r\nServer: korvana-service\r\nContent-Type: text/plain\r\n"
         "Content-Length: " +
         std::to_string(length) + (close ? "\r\nConnection: close" : "") + "\r\n\r\n";
}

// A peer whose receive buffer stays small, so that the server cannot hand it a large answer in
// one go.
Socket SmallWindowPeer(const std::string& address, const std::string& from) {
  Socket socket = RawHttp::Connect(address, from);
  if (!socket.IsOpen()) return socket;
  // Set after connecting it still keeps the window small: the kernel stops growing it.
  const int bytes = 16 << 10;
  setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  return socket;
}

HttpHandler LargeAndSmall() {
  return [](const HttpRequest& request, int) {
    HttpAnswer answer;
    answer.contentType = "text/plain";
    answer.body = request.target == "/large" ? LargeBody() : "small";
    return answer;
  };
}

TEST(HttpServerTest, AConnectionIsAnsweredWhileAnotherWorkersHandlerWaits) {
  std::promise<void> entered;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  HttpServer server(2, ServerLimits{});
  const std::string address =
      server.Listen("127.0.0.1:0", [&](const HttpRequest& request, int worker) {
        if (request.target == "/wait") {
          entered.set_value();
          released.wait();
        }
        return Text(std::to_string(worker));
      });
  server.Start();
  // Given back however the test ends: the server stops only once its handlers have returned.
  struct Release {
    std::promise<void>& promise;
    bool done = false;
    void Now() {
      if (!done) promise.set_value();
      done = true;
    }
    ~Release() { Now(); }
  } guard{release};

  const Socket waiting = RawHttp::Connect(address);
  ASSERT_TRUE(waiting.IsOpen());
  Ask(waiting, "/wait");
  ASSERT_EQ(entered.get_future().wait_for(20s), std::future_status::ready);

  const Socket other = RawHttp::Connect(address);
  ASSERT_TRUE(other.IsOpen());
  Ask(other, "/now");
  const std::string otherWorker = Body(other);
  EXPECT_FALSE(otherWorker.empty()) << "no answer while the first connection's handler waited";

  guard.Now();
  const std::string waitingWorker = Body(waiting);
  EXPECT_FALSE(waitingWorker.empty());
  EXPECT_NE(otherWorker, waitingWorker);
}

TEST(HttpServerTest, ConnectionsAreSpreadOverTheWorkersAndSlowWorkReturnsToTheirOwn) {
  constexpr int kWorkers = 2;
  constexpr int kConnections = 4;
  std::mutex lock;
  std::vector<std::thread> slowWork;
  HttpServer server(kWorkers, ServerLimits{});
  const std::string address = server.Listen("127.0.0.1:0", [&](const HttpRequest&, int first) {
    HttpAnswer answer;
    // Finished on a thread of its own, as password hashing is.
    answer.later = [&, first](ResumeAnswer resume) {
      std::lock_guard<std::mutex> guard(lock);
      slowWork.emplace_back([first, resume = std::move(resume)] {
        resume(
            [first](int then) { return Text(std::to_string(first) + "," + std::to_string(then)); });
      });
    };
    return answer;
  });
  server.Start();

  // All open at once, so that each new one goes to the worker holding the fewest.
  std::vector<Socket> sockets;
  for (int i = 0; i < kConnections; ++i) {
    sockets.push_back(RawHttp::Connect(address));
    ASSERT_TRUE(sockets.back().IsOpen());
  }
  std::map<std::string, int> connectionsOfWorker;
  for (const Socket& socket : sockets) {
    Ask(socket, "/slow");
    const std::string body = Body(socket);
    const std::size_t comma = body.find(',');
    ASSERT_NE(comma, std::string::npos) << "no answer: '" << body << "'";
    const std::string first = body.substr(0, comma);
    EXPECT_EQ(body.substr(comma + 1), first) << "slow work finished on another worker";
    ++connectionsOfWorker[first];
  }
  EXPECT_EQ(connectionsOfWorker, (std::map<std::string, int>{{"0", 2}, {"1", 2}}));

  server.Stop();
  for (std::thread& thread : slowWork) thread.join();
}

// The header's time limit starts anew with each request of a kept-alive connection, and does not
// run while the service works on an answer; a connection that then falls silent is still
// dropped.
TEST(HttpServerTest, TheHeaderTimeLimitRestartsWithEachRequestAndWaitsForSlowWork) {
  ServerLimits limits;
  limits.headerTimeout = 1s;
  std::mutex lock;
  std::vector<std::thread> slowWork;
  HttpServer server(1, limits);
  const std::string address = server.Listen("127.0.0.1:0", [&](const HttpRequest& request, int) {
    if (request.target != "/slow") return Text("now");
    HttpAnswer answer;
    answer.later = [&](ResumeAnswer resume) {
      std::lock_guard<std::mutex> guard(lock);
      slowWork.emplace_back([resume = std::move(resume)] {
        std::this_thread::sleep_for(1500ms);
        resume([](int) { return Text("slow"); });
      });
    };
    return answer;
  });
  server.Start();

  const Socket socket = RawHttp::Connect(address);
  ASSERT_TRUE(socket.IsOpen());
  for (int i = 0; i < 5; ++i) {
    Ask(socket, "/now");
    ASSERT_EQ(Body(socket), "now") << "request " << i + 1 << ", after " << i * 300 << " ms";
    std::this_thread::sleep_for(300ms);
  }
  Ask(socket, "/slow");
  EXPECT_EQ(Body(socket), "slow");
  bool closed = false;
  EXPECT_EQ(RawHttp::ReadToEnd(socket, &closed), "");
  EXPECT_TRUE(closed) << "a silent connection was kept";

  server.Stop();
  for (std::thread& thread : slowWork) thread.join();
}

// Answers go out at once when the socket takes them; one that does not fit goes on as the peer
// reads. Either way each is whole, in order, and a request that came behind another on the same
// connection is answered after it.
TEST(HttpServerTest, ALargeAnswerGoesOutWholeAndARequestSentBehindItIsAnsweredNext) {
  HttpServer server(1, ServerLimits{});
  const std::string address = server.Listen("127.0.0.1:0", LargeAndSmall());
  server.Start();

  const Socket socket = SmallWindowPeer(address, "127.0.0.1");
  ASSERT_TRUE(socket.IsOpen());
  RawHttp::Send(socket,
                "GET /small HTTP/1.1\r\nHost: t\r\n\r\n"
                "GET /large HTTP/1.1\r\nHost: t\r\n\r\n"
                "GET /small HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  const std::string answers = RawHttp::ReadToEnd(socket);
  const std::string expected = AnswerHead(5, false) + "small" + AnswerHead(kLargeBytes, false) +
                               LargeBody() + AnswerHead(5, true) + "small";
  ASSERT_EQ(answers.size(), expected.size());
  const auto differ = std::mismatch(answers.begin(), answers.end(), expected.begin()).first;
  EXPECT_EQ(differ, answers.end()) << "the bytes differ from " << differ - answers.begin() << " on";
}

// What waits for a slow peer counts towards the held bytes until it has gone out, and an answer
// with no room to wait is cut off; an answer that goes out at once holds nothing.
TEST(HttpServerTest, AnswersWaitingForTheirPeersShareTheHeldBytes) {
  ServerLimits limits;
  limits.maxHeldBytes = kLargeBytes + kLargeBytes / 2;  // room for one large answer, not two
  limits.maxHeldBytesPerPeer = 4 * kLargeBytes;
  HttpServer server(1, limits);
  const std::string address = server.Listen("127.0.0.1:0", LargeAndSmall());
  server.Start();
  const std::string large = "GET /large HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";
  const std::string small = "GET /small HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n";

  // The first peer's answer waits for it; the server's one worker has taken its bytes once the
  // head is here, before it reads anyone's next request.
  const Socket waiting = SmallWindowPeer(address, "127.0.0.2");
  ASSERT_TRUE(waiting.IsOpen());
  RawHttp::Send(waiting, large);
  std::string waited = RawHttp::ReadUntil(waiting, "\r\n\r\n");
  ASSERT_EQ(waited.substr(0, waited.find("\r\n\r\n") + 4), AnswerHead(kLargeBytes, true));

  const Socket cut = SmallWindowPeer(address, "127.0.0.3");
  ASSERT_TRUE(cut.IsOpen());
  RawHttp::Send(cut, large);
  bool closed = false;
  const std::string partial = RawHttp::ReadToEnd(cut, &closed);
  EXPECT_TRUE(closed);
  EXPECT_LT(partial.size(), AnswerHead(kLargeBytes, true).size() + kLargeBytes)
      << "a second large answer was held beyond the budget";

  EXPECT_EQ(RawHttp::Exchange(address, small), AnswerHead(5, true) + "small");

  waited += RawHttp::ReadToEnd(waiting);
  EXPECT_TRUE(waited == AnswerHead(kLargeBytes, true) + LargeBody())
      << "the waiting answer did not arrive whole: " << waited.size() << " bytes";

  // Given back when it went out: the next large answer has room to wait.
  const Socket later = SmallWindowPeer(address, "127.0.0.3");
  ASSERT_TRUE(later.IsOpen());
  RawHttp::Send(later, large);
  EXPECT_TRUE(RawHttp::ReadToEnd(later) == AnswerHead(kLargeBytes, true) + LargeBody());
}

}  // namespace
}  // namespace korvana::service::test
