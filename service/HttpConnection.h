#pragma once

// One client connection: reads requests (keep-alive), hands each to the handler, writes the
// answers, and enforces the size and time limits.

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <memory>
#include <optional>

#include "service/HttpMessages.h"
#include "service/HttpServer.h"

namespace korvana::service {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const HttpHandler> handler,
                 const ServerLimits& limits, std::shared_ptr<std::atomic<int>> openConnections);
  ~HttpConnection();

  void Start();

 private:
  using Parser = boost::beast::http::request_parser<boost::beast::http::string_body>;

  void ReadHeader();
  void OnHeader(boost::beast::error_code error);
  void ReadBody();
  void OnBody(boost::beast::error_code error);
  void Dispatch();
  void Write(HttpAnswer&& answer, bool keepAlive);
  void OnWritten(bool keepAlive, boost::beast::error_code error);
  // Answers a request that cannot be read to its end, then closes.
  void Refuse(int status);
  void FailedRead(boost::beast::error_code error);
  // Stops sending and reads what the client still sends for a short while before closing, so
  // that a refusal is not lost to a connection reset.
  void LingerAndClose();
  void Drain();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  boost::beast::http::response<boost::beast::http::string_body> response_;
  std::shared_ptr<const HttpHandler> handler_;
  const ServerLimits limits_;
  std::shared_ptr<std::atomic<int>> openConnections_;
  std::array<char, 4096> drain_{};
  std::size_t drained_ = 0;
};

}  // namespace korvana::service
