// korvana-service's connections: the raw bytes of a client, sent over a real TCP connection on
// 127.0.0.1 to the whole service running in this process (its HTTP server with the size and
// time limits, the API over an in-memory database with the demo marketplace), started afresh
// every few hundred inputs. The client then ends its side, as a client that has said all it has
// to say.
//
// "{token}" and "{token2}" anywhere in the bytes stand for the session tokens of two logged-in
// demo members (DemoLogins.h).
//
// Properties: the service ends every such exchange (it neither waits for bytes that cannot
// come nor keeps the connection), its first answer is a well-formed status line, and no bytes
// make it fail (500). The sanitizers watch the connection's life across its callbacks.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/DemoLogins.h"
#include "fuzz/FuzzCheck.h"
#include "service/DemoData.h"
#include "service/ServiceHost.h"
#include "service/ServiceOptions.h"
#include "service/api/Clock.h"

namespace {

using korvana::fuzz::Check;
using korvana::fuzz::Fail;

struct Service {
  korvana::service::Clock clock;
  std::unique_ptr<korvana::service::ServiceHost> host;
  sockaddr_in address{};
  korvana::fuzz::DemoLogins logins;
};

Service& TheService() {
  static Service service;
  return service;
}

int Connect() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  Check(socket >= 0, "a socket can be made");
  // Far above anything the service needs for a request it can answer at once; below the
  // fuzzer's own time limit, so a service that keeps the connection shows as a broken property.
  timeval limit{10, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const auto* address = reinterpret_cast<const sockaddr*>(&TheService().address);
  Check(connect(socket, address, sizeof TheService().address) == 0, "the service accepts");
  return socket;
}

// Sends everything, ends the sending side and reads until the service closes.
std::string Exchange(const std::string& bytes) {
  const int socket = Connect();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the service refused the rest and closed: it may
    sent += static_cast<std::size_t>(n);
  }
  shutdown(socket, SHUT_WR);
  std::string answers;
  char buffer[16384];
  while (true) {
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n > 0) {
      answers.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Fail("the service ends an exchange whose client has ended its side");
    }
    break;  // closed, or reset after a refusal
  }
  ::close(socket);
  return answers;
}

// "HTTP/1.1 ddd ": the status of the first answer; 0 when nothing was answered.
int FirstStatus(std::string_view answers) {
  if (answers.empty()) return 0;
  constexpr std::string_view kStart = "HTTP/1.1 ";
  Check(answers.size() >= kStart.size() + 4 && answers.substr(0, kStart.size()) == kStart,
        "an answer begins with a status line");
  int status = 0;
  for (std::size_t i = kStart.size(); i < kStart.size() + 3; ++i) {
    Check(answers[i] >= '0' && answers[i] <= '9', "the status has three digits");
    status = status * 10 + (answers[i] - '0');
  }
  return status;
}

std::string LogIn(std::string_view account) {
  const std::string answer = Exchange("GET /user?username=" + std::string(account) +
                                      "&password=" + korvana::service::DemoData::kPassword +
                                      " HTTP/1.1\r\nHost: f\r\nConnection: close\r\n\r\n");
  Check(FirstStatus(answer) == 200, "a demo member can log in");
  return answer;
}

// The whole service afresh: a new database with the demo marketplace, a new server and port.
void Restart() {
  Service& service = TheService();
  service.host.reset();
  service.clock.Freeze(1716177600);  // a fixed day, so a crash reads the same on every run
  korvana::service::ServiceOptions options;
  options.database = ":memory:";  // one worker: an in-memory database is one connection's
  options.threads = 1;
  options.apiAddress = "127.0.0.1:0";
  options.updateAddress = "127.0.0.1:0";
  options.demo = true;
  options.passwordCost = korvana::service::PasswordCost::Minimal;
  // The fuzzer fails log-ins all the time; their growing delays would only slow it down.
  options.api.firstDelayMilliseconds = 1;
  options.api.longestDelayMilliseconds = 1;
  service.host = std::make_unique<korvana::service::ServiceHost>(options, service.clock);
  const std::string api = service.host->ApiAddress();
  const std::size_t colon = api.rfind(':');
  service.address = sockaddr_in{};
  service.address.sin_family = AF_INET;
  service.address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(api.c_str() + colon + 1)));
  inet_pton(AF_INET, api.substr(0, colon).c_str(), &service.address.sin_addr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Service& service = TheService();
  if (service.logins.Due()) {
    Restart();
    service.logins.LogInAll(LogIn);
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check(FirstStatus(Exchange(service.logins.WithTokens(bytes))) != 500,
        "no bytes make the service fail");
  return 0;
}
