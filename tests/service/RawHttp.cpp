/*
 * Opens plain IPv4 TCP connections to the service under test and moves raw bytes over them, so a
 * test decides exactly what goes on the wire. Failures show in the results and not as exceptions:
 * a socket that is not open, a short string, or status 0. Connect sets the time limits that later
 * end a blocked Send, ReadToEnd or ReadUntil, and Exchange chains the steps for a test that needs
 * one round trip.
 */
#include "tests/service/RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>

namespace korvana::service::test {

Socket RawHttp::Connect(const std::string& hostPort) { return Connect(hostPort, ""); }

Socket RawHttp::Connect(const std::string& hostPort, const std::string& fromAddress) {
  const std::size_t colon = hostPort.rfind(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(hostPort.c_str() + colon + 1)));
  inet_pton(AF_INET, hostPort.substr(0, colon).c_str(), &address.sin_addr);
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.IsOpen()) return socket;
  // Set before connect, because on Linux the send limit bounds the connection attempt as well as
  // later sends.
  timeval limit{20, 0};
  setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(socket.Fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  if (!fromAddress.empty()) {
    // The port stays 0, so the kernel picks a free one and many connections can share one local
    // address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr);
    if (bind(socket.Fd(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return {};
  }
  if (connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  return socket;
}

void RawHttp::Send(const Socket& socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
    // end the test process. One call may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(socket.Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string RawHttp::ReadToEnd(const Socket& socket, bool* closed) {
  std::string answer;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
    if (n <= 0) {
      // A reset counts as closing too; only our own receive time limit does not.
      if (closed) *closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

std::string RawHttp::ReadUntil(const Socket& socket, const std::string& marker) {
  std::string answer;
  char c = 0;
  // One byte at a time, so nothing after the marker is taken from the socket.
  while (answer.find(marker) == std::string::npos && ::recv(socket.Fd(), &c, 1, 0) == 1) {
    answer.push_back(c);
  }
  return answer;
}

void RawHttp::SendAndHangUp(Socket& socket, const std::string& bytes) {
  const int on = 1;
  // Corked, a segment that is not full waits in the kernel for a moment, so the close must follow
  // at once for data and end to travel together. Bytes beyond one segment leave earlier.
  setsockopt(socket.Fd(), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
  Send(socket, bytes);
  socket.Close();
}

std::string RawHttp::Exchange(const std::string& hostPort, const std::string& bytes) {
  const Socket socket = Connect(hostPort);
  if (!socket.IsOpen()) return {};
  Send(socket, bytes);
  // The request should make the server close, for example with "Connection: close"; otherwise this
  // waits for the receive limit.
  return ReadToEnd(socket);
}

int RawHttp::StatusOf(const std::string& answer) {
  // In "HTTP/1.1 404 Not Found" the prefix fills positions 0 to 8 and the code 9 to 11, so a
  // usable answer has at least 12 characters.
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
  return std::atoi(answer.substr(9, 3).c_str());
}

}  // namespace korvana::service::test
