#pragma once

// Bytes over a plain TCP connection, for what the client's HTTP calls never send: chunked
// bodies, oversized headers, broken request lines, idle connections.

#include <string>

#include "tests/fixtures/Socket.h"

namespace korvana::service::test {

using korvana::test::Socket;

class RawHttp {
 public:
  // Connects to "127.0.0.1:PORT"; a socket that is not open when that fails.
  static Socket Connect(const std::string& hostPort);
  // The same from a given local address (any of 127.0.0.0/8 on Linux), as another peer would.
  static Socket Connect(const std::string& hostPort, const std::string& fromAddress);
  // Sends everything it can (stops quietly when the server has closed).
  static void Send(const Socket& socket, const std::string& bytes);
  // Everything the server sends until it closes the connection (or 20 s pass); closed tells
  // which of the two ended it.
  static std::string ReadToEnd(const Socket& socket, bool* closed = nullptr);
  // Reads until the marker has arrived (or the connection ends); returns what was read.
  static std::string ReadUntil(const Socket& socket, const std::string& marker);
  // Sends the bytes only as the socket closes, in the segment that carries the end: the service
  // reads a request whose sender is already gone and cannot acknowledge any answer.
  static void SendAndHangUp(Socket& socket, const std::string& bytes);

  // Connect, send, read to the end, close.
  static std::string Exchange(const std::string& hostPort, const std::string& bytes);
  // The status code of an HTTP/1.1 answer's first line; 0 when there is none.
  static int StatusOf(const std::string& answer);
};

}  // namespace korvana::service::test
