// The HTTP server's workers: each runs the connections it was given, so a handler that takes
// its time holds only its own worker, and slow work comes back to the worker (and so the
// database connection) its connection belongs to.

#include "service/http/HttpServer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvana::service::test
