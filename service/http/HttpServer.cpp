/*
 * Accepts TCP connections on one loop and runs each on a worker loop chosen for holding the
 * fewest. Listen opens an acceptor and queues the first accept, which can complete only once Start
 * has given the loops their threads. A finished accept passes its socket to Admit, which takes a
 * quota slot, builds the connection and posts it to its worker. Pending accepts hold plain
 * references to their listener and loop, so Stop joins the threads before the destructor frees
 * either.
 */
#include "service/http/HttpServer.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <stdexcept>

#include "service/http/ConnectionQuota.h"
#include "service/http/HttpConnection.h"
#include "service/http/PeerAddress.h"

namespace korvana::service {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

// A dual-stack port sees IPv4 peers as mapped IPv6 addresses; balancers are written as IPv4.
asio::ip::address Unmapped(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

// Set by each worker thread in Start; the accepting thread does not set it and keeps -1.
thread_local int tWorker = -1;

tcp::endpoint ParseEndpoint(const std::string& address) {
  // The last colon, since an IPv6 host has its own: "[::1]:8080" splits into "[::1]" and "8080".
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0) {
    throw std::runtime_error("address '" + address + "' is not of the form host:port");
  }
  std::string host = address.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const std::string port = address.substr(colon + 1);
  // At most five digits reach std::stoul, so it cannot overflow; "70000" gets that far and fails
  // the range check.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != port.npos ||
      std::stoul(port) > 65535) {
    throw std::runtime_error("address '" + address + "' has no valid port");
  }
  boost::system::error_code error;
  const auto ip = asio::ip::make_address(host, error);
  if (error) throw std::runtime_error("address '" + address + "' has no valid IP address");
  return tcp::endpoint(ip, static_cast<unsigned short>(std::stoul(port)));
}

std::string EndpointText(const tcp::endpoint& endpoint) {
  const std::string host = endpoint.address().to_string();
  const std::string port = std::to_string(endpoint.port());
  return endpoint.address().is_v6() ? "[" + host + "]:" + port : host + ":" + port;
}

}  // namespace

// The handler sits behind a shared pointer so that connections share one copy of it. With
// maxRefusing as both caps of refusing, one peer is bounded there by the total alone.
struct HttpServer::Listener {
  Listener(asio::io_context& io, HttpHandler handler, const ServerLimits& limits)
      : acceptor(io),
        retry(io),
        handler(std::make_shared<const HttpHandler>(std::move(handler))),
        serving(
            std::make_shared<ConnectionQuota>(limits.maxConnections, limits.maxConnectionsPerPeer)),
        refusing(std::make_shared<ConnectionQuota>(limits.maxRefusing, limits.maxRefusing)) {}
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  std::shared_ptr<const HttpHandler> handler;
  std::shared_ptr<ConnectionQuota> serving;
  std::shared_ptr<ConnectionQuota> refusing;
};

struct HttpServer::Loop {
  // Connections this loop holds now: counted at their accept, given back at their end.
  std::shared_ptr<std::atomic<int>> connections = std::make_shared<std::atomic<int>>(0);
  // Run by one thread; other threads only post to it (slow work coming back, new connections).
  asio::io_context io{1};
  // Keeps run() from returning while the loop has nothing to do; held from Start to Stop.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

HttpServer::HttpServer(int threads, ServerLimits limits)
    : threadCount_(threads),
      limits_(limits),
      budget_(std::make_shared<BufferBudget>(limits.maxHeldBytes, limits.maxHeldBytesPerPeer)) {
  // LeastBusyLoop takes loops_.front() without a check, so at least one loop must exist.
  if (threads < 1) throw std::invalid_argument("the server needs at least one thread");
  for (int index = 0; index < threads; ++index) loops_.push_back(std::make_unique<Loop>());
  accepting_ = std::make_unique<Loop>();
}

HttpServer::~HttpServer() {
  Stop();
  // Acceptors before the loop they belong to; the connections still queued in a loop go with
  // it.
  listeners_.clear();
  accepting_.reset();
  loops_.clear();
}

std::string HttpServer::Listen(const std::string& address, HttpHandler handler) {
  const tcp::endpoint endpoint = ParseEndpoint(address);
  auto listener = std::make_unique<Listener>(accepting_->io, std::move(handler), limits_);
  try {
    listener->acceptor.open(endpoint.protocol());
    // Has to precede bind; it lets a restarted server take its port while old connections are
    // still in TIME_WAIT.
    listener->acceptor.set_option(asio::socket_base::reuse_address(true));
    listener->acceptor.bind(endpoint);
    listener->acceptor.listen(asio::socket_base::max_listen_connections);
  } catch (const boost::system::system_error& failure) {
    throw std::runtime_error("cannot listen on " + address + ": " + failure.code().message());
  }
  const std::string bound = EndpointText(listener->acceptor.local_endpoint());
  Accept(*listener);
  // Moves only the pointer: the Listener that the pending accept refers to stays where it is, also
  // when the vector grows.
  listeners_.push_back(std::move(listener));
  return bound;
}

HttpServer::Loop& HttpServer::LeastBusyLoop() {
  Loop* least = loops_.front().get();
  for (const auto& loop : loops_) {
    // Strictly fewer, so a tie goes to the earlier loop: counts of 3, 1, 1 pick the second. The
    // counts may change meanwhile, so this is a snapshot.
    if (loop->connections->load() < least->connections->load()) least = loop.get();
  }
  return *least;
}

void HttpServer::Accept(Listener& listener) {
  // Chosen before the peer arrives, because the socket is bound to its loop's executor as it is
  // accepted. The completion itself runs on the accepting loop, the acceptor's own.
  Loop& loop = LeastBusyLoop();
  listener.acceptor.async_accept(
      loop.io, [this, &listener, &loop](boost::system::error_code error, Socket socket) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
          // Out of file descriptors, typically: try again a little later rather than spin.
          listener.retry.expires_after(kAcceptRetryDelay);
          listener.retry.async_wait([this, &listener](boost::system::error_code waitError) {
            if (!waitError) Accept(listener);
          });
          return;
        }
        Admit(listener, loop, std::move(socket));
        Accept(listener);
      });
}

void HttpServer::Admit(Listener& listener, Loop& loop, Socket socket) {
  boost::system::error_code error;
  const tcp::endpoint remote = socket.remote_endpoint(error);
  if (error) return;  // gone already
  std::string peer = PeerAddress(remote.address());
  const auto& proxies = limits_.trustedProxies;
  const bool balancer =
      std::find(proxies.begin(), proxies.end(), Unmapped(remote.address())) != proxies.end();
  std::shared_ptr<HttpConnection> connection;
  // A balancer is exempt from the per-peer cap, not from the total. The peer text is moved from
  // only inside a branch taken, so the second TryTake still sees it whole.
  if (listener.serving->TryTake(peer, !balancer)) {
    connection = std::make_shared<HttpConnection>(std::move(socket), listener.handler, limits_,
                                                  listener.serving, budget_, loop.connections,
                                                  Peer{std::move(peer), balancer}, false);
  } else if (listener.refusing->TryTake(peer, !balancer)) {
    connection = std::make_shared<HttpConnection>(std::move(socket), listener.handler, limits_,
                                                  listener.refusing, budget_, loop.connections,
                                                  Peer{std::move(peer), balancer}, true);
  } else {
    // Beyond both caps the socket is closed as it goes out of scope: answering a flood costs
    // more than it tells.
    return;
  }
  // Started on its own loop's thread, which runs everything it does from here on.
  asio::post(loop.io, [connection = std::move(connection)] { connection->Start(); });
}

void HttpServer::Start() {
  for (int index = 0; index < threadCount_; ++index) {
    Loop& loop = *loops_[static_cast<std::size_t>(index)];
    // Before the thread starts: run() on a loop without work returns at once, and the worker would
    // be gone.
    loop.work.emplace(loop.io.get_executor());
    threads_.emplace_back([&loop, index] {
      tWorker = index;
      loop.io.run();
    });
  }
  accepting_->work.emplace(accepting_->io.get_executor());
  threads_.emplace_back([this] { accepting_->io.run(); });
}

// Dropping the work guard alone would let the loops run on until their connections end; io.stop()
// makes run() return after the handler in progress. Not to be called from a server thread, which
// cannot join itself. The loops stay stopped, as Start does not restart them.
void HttpServer::Stop() {
  const auto stop = [](Loop& loop) {
    loop.work.reset();
    loop.io.stop();
  };
  stop(*accepting_);
  for (const auto& loop : loops_) stop(*loop);
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

int HttpServer::CurrentWorker() { return tWorker; }

}  // namespace korvana::service
