#pragma once

// The HTTP server under both services: Boost.Beast over Boost.Asio on a small pool of worker
// threads, each running an event loop (an io_context) of its own. A connection belongs to one
// worker from its accept to its end: its reads, handler calls and writes all run on that
// thread, and no request is handed from one thread to another. A new connection goes to the
// worker with the fewest; connections are accepted on a thread of their own, so that a worker
// busy with a request does not hold up the next connection. Each listening address has its own
// handler.

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "service/http/BufferBudget.h"
#include "service/http/HttpMessages.h"

namespace korvana::service {

struct ServerLimits {
  // Larger than any requirement text or chat message a member types, small enough that a
  // stranger cannot fill the memory. Also bounds chunked bodies.
  std::size_t maxBodyBytes = 1u << 20;
  // The client's longest request line (a log-in with a 1024-byte password, percent-encoded)
  // is about 3 KiB. A connection reads through a buffer of twice this size at most, which
  // is what a slow header costs it.
  std::uint32_t maxHeaderBytes = 8u << 10;
  // From the moment a connection waits for a request (accepted, or the previous answer sent)
  // to the last byte of its header: a peer that trickles its header, or sends nothing, gives
  // its slot back soon.
  std::chrono::milliseconds headerTimeout = std::chrono::seconds(10);
  // From the same moment to the last byte of the request's body.
  std::chrono::milliseconds readTimeout = std::chrono::seconds(30);
  // For writing one whole answer; the main program is the largest.
  std::chrono::milliseconds writeTimeout = std::chrono::seconds(120);
  // For the peer's TCP to acknowledge an answer whose delivery matters (chat messages), after
  // it was written; beyond it the answer counts as not delivered.
  std::chrono::milliseconds acknowledgeTimeout = std::chrono::seconds(15);
  // Open connections of each listening port, and of one peer address (PeerAddress: an IPv6
  // /64 counts as one) on one port. Beyond either cap a connection is answered 503 and closed.
  // An idle connection costs the service about 3 KiB (bench/abuse measures it), one whose
  // header trickles in up to 2 * maxHeaderBytes more.
  int maxConnections = 4000;
  int maxConnectionsPerPeer = 200;
  // Connections of each port being answered 503 at once; beyond these they are closed unanswered.
  int maxRefusing = 64;
  // Bytes of request bodies and unsent answers that connections hold, over both ports, in all
  // and for one peer address; beyond either, a request is answered 503 and an answer that
  // waits for its peer is cut off (BufferBudget).
  std::size_t maxHeldBytes = 64u << 20;
  std::size_t maxHeldBytesPerPeer = 16u << 20;
  // Balancers in front of the service. A connection from one of them carries many members:
  // each request counts as the client its X-Forwarded-For names (ForwardedPeer), and the
  // balancer's own connections are bounded only by maxConnections. Anyone else's
  // X-Forwarded-For is ignored.
  std::vector<boost::asio::ip::address> trustedProxies;
};

class HttpServer {
 public:
  // A connection's socket, bound to its loop's own executor type: every operation of a
  // connection runs on that loop, and a type-erased executor would be copied, wrapped and
  // unwrapped for each of them.
  using Executor = boost::asio::io_context::executor_type;
  using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>;

  HttpServer(int threads, ServerLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds "host:port" ("[v6]:port" for IPv6; port 0 picks a free one) and starts accepting
  // there once the workers run. Returns the bound address as "host:port". Throws
  // std::runtime_error when the address is malformed or cannot be bound.
  std::string Listen(const std::string& address, HttpHandler handler);

  void Start();
  // Waits for running handlers to finish, then drops every connection. Idempotent.
  void Stop();

  int Threads() const { return threadCount_; }
  // The index of the worker thread calling this; -1 on any other thread.
  static int CurrentWorker();

 private:
  struct Listener;
  struct Loop;
  void Accept(Listener& listener);
  void Admit(Listener& listener, Loop& loop, Socket socket);
  // The loop that is to take the next connection: the one holding the fewest.
  Loop& LeastBusyLoop();

  const int threadCount_;
  const ServerLimits limits_;
  std::shared_ptr<BufferBudget> budget_;
  // One per worker thread, and the listeners' own.
  std::vector<std::unique_ptr<Loop>> loops_;
  std::unique_ptr<Loop> accepting_;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::vector<std::thread> threads_;
};

}  // namespace korvana::service
