#pragma once

// One client connection: reads requests (keep-alive), hands each to the handler, writes the
// answers, and enforces the size and time limits. An answer whose delivery matters is settled
// only once the peer's TCP has acknowledged all of it.

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "service/http/ConnectionQuota.h"
#include "service/http/HttpMessages.h"
#include "service/http/HttpServer.h"
#include "service/http/RequestParser.h"

namespace korvana::service {

// Who is at the other end of a connection: PeerAddress() of it, and whether it is a trusted
// balancer, whose requests each count as the client they name.
struct Peer {
  std::string address;
  bool balancer = false;
};

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  using Executor = HttpServer::Executor;
  using Socket = HttpServer::Socket;

  // The method as the handlers know it; every method they do not serve is Other.
  static HttpRequest::Method MethodOf(boost::beast::http::verb verb);

  // Holds one slot of `quota` for `peer` until it ends, and what it buffers for each request's
  // client in `budget`; counts itself in `loopConnections`, those of the loop it runs on, from
  // now to its end. An overloaded connection answers its first request 503 and closes.
  HttpConnection(Socket socket, std::shared_ptr<const HttpHandler> handler,
                 const ServerLimits& limits, std::shared_ptr<ConnectionQuota> quota,
                 std::shared_ptr<BufferBudget> budget,
                 std::shared_ptr<std::atomic<int>> loopConnections, Peer peer, bool overloaded);
  ~HttpConnection();

  void Start();

 private:
  using Timer = boost::asio::basic_waitable_timer<
      std::chrono::steady_clock, boost::asio::wait_traits<std::chrono::steady_clock>, Executor>;

  // The time by which the reads or writes under way must be done; beyond it the socket is
  // closed and they fail. No deadline while the service works on an answer or waits for its
  // acknowledgement: those have limits of their own.
  void SetDeadline(std::chrono::steady_clock::time_point deadline);
  void ClearDeadline();
  // The watchdog wakes at the deadline it was set for, or earlier; a deadline that moved on
  // meanwhile (the next request's) only sets it again. So requests on a kept-alive connection
  // set and cancel no timer of their own.
  void ArmWatchdog(std::chrono::steady_clock::time_point at);
  void OnWatchdog();

  void ReadHeader();
  void OnHeader(boost::beast::error_code error);
  void ReadBody();
  void OnBody(boost::beast::error_code error);
  void Dispatch();
  // Takes the bytes of the answer being written from the budget; false when they do not fit.
  // Only an answer that waits for its peer holds any: one written at once holds nothing.
  bool HoldAnswer();
  void ReleaseAnswer();
  void ReleaseRequest();
  void Answer(HttpAnswer&& answer);
  void RunLater(HttpAnswer&& answer);
  void Resume(const AnswerStep& step);
  void WriteAfter(HttpAnswer&& answer);
  void Write(HttpAnswer&& answer);
  // The status line, header fields and body in memory are out (or failed).
  void OnHeadWritten(boost::beast::error_code error);
  void WriteFilePiece();
  void OnWritten(boost::beast::error_code error);
  // Waits, checking with a growing pause, until the peer's TCP acknowledged every byte sent.
  void AwaitAcknowledgement(std::chrono::milliseconds pause);
  void Settle(bool acknowledged);
  void Continue();
  // Answers a request that cannot be read to its end, then closes.
  void Refuse(int status);
  void FailedRead(boost::beast::error_code error);
  // Stops sending and reads what the client still sends for a short while before closing, so
  // that a refusal is not lost to a connection reset.
  void LingerAndClose();
  void Drain();

  Socket socket_;
  Timer timer_;
  Timer watchdog_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  std::chrono::steady_clock::time_point watchdogAt_;
  bool watchdogArmed_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  std::shared_ptr<const HttpHandler> handler_;
  const ServerLimits limits_;
  std::shared_ptr<ConnectionQuota> quota_;
  std::shared_ptr<BufferBudget> budget_;
  const std::shared_ptr<std::atomic<int>> loopConnections_;
  const Peer peer_;
  const bool overloaded_;

  // The request being answered, and the client it counts as (the peer, or the client a
  // balancer names). It changes only with a new request's header, when the connection holds
  // no bytes of the previous request or answer, so bytes are given back under the name they
  // were taken under.
  std::chrono::steady_clock::time_point requestDeadline_;
  HttpRequest request_;
  RequestHead requestHead_;
  std::string client_;
  std::size_t heldRequest_ = 0;
  bool keepAlive_ = false;
  bool headOnly_ = false;
  bool http10_ = false;
  // The answer being written.
  std::string head_;
  std::string body_;
  std::shared_ptr<const std::string> sharedBody_;
  std::shared_ptr<OpenFile> file_;
  std::uint64_t fileSent_ = 0;
  std::string piece_;
  std::size_t heldAnswer_ = 0;
  const void* heldShared_ = nullptr;
  std::function<void(bool, int)> onAcknowledged_;
  std::chrono::steady_clock::time_point acknowledgeDeadline_;
  std::size_t drained_ = 0;
};

}  // namespace korvana::service
