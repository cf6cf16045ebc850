/*
 * Drives one client connection as a chain of asynchronous steps: read the header, read the body if
 * there is one, call the handler, write the answer, then start again or close. Each pending step
 * holds a shared pointer to the connection, so it lives as long as something is under way and
 * closes when a step returns without starting another. Requests that break a limit or cannot be
 * parsed leave the chain through Refuse. The parser, buffer and response are members because the
 * asynchronous calls use them after the starting method has returned.
 */
#include "service/HttpConnection.h"

#include <boost/asio/write.hpp>
#include <exception>
#include <string_view>

namespace korvana::service {
namespace {

namespace beast = boost::beast;
namespace http = boost::beast::http;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr auto kLingerTime = std::chrono::seconds(2);
// 4 MiB, the most that is read and thrown away from a client after the last answer.
constexpr std::size_t kMaxDrainBytes = 4u << 20;

HttpRequest::Method MethodOf(http::verb verb) {
  switch (verb) {
    case http::verb::get:
      return HttpRequest::Method::Get;
    case http::verb::post:
      return HttpRequest::Method::Post;
    default:
      return HttpRequest::Method::Other;
  }
}

HttpAnswer StatusOnly(int status) {
  HttpAnswer answer;
  answer.status = status;
  answer.contentType = "text/plain; charset=utf-8";
  return answer;
}

// Beast's HTTP errors share one category, so one sample error is enough to recognise them all.
// Timeouts and socket errors belong to others.
bool IsParseError(beast::error_code error) {
  return error.category() == http::make_error_code(http::error::bad_target).category();
}

}  // namespace

HttpConnection::HttpConnection(boost::asio::ip::tcp::socket socket,
                               std::shared_ptr<const HttpHandler> handler,
                               const ServerLimits& limits,
                               std::shared_ptr<std::atomic<int>> openConnections)
    : stream_(std::move(socket)),
      handler_(std::move(handler)),
      limits_(limits),
      openConnections_(std::move(openConnections)) {
  // Raised here and lowered in the destructor, so the shared counter follows the number of living
  // connections.
  ++*openConnections_;
}

HttpConnection::~HttpConnection() { --*openConnections_; }

// Kept apart from the constructor because shared_from_this needs a shared pointer that already
// owns the object.
void HttpConnection::Start() { ReadHeader(); }

void HttpConnection::ReadHeader() {
  // A parser serves one message only, so every request gets a new one. The buffer is kept, since
  // it may already hold the first bytes of the next request.
  parser_.emplace();
  parser_->header_limit(limits_.maxHeaderBytes);
  parser_->body_limit(limits_.maxBodyBytes);
  // One deadline for the whole request, header and body, so a client that trickles bytes
  // cannot hold the connection open.
  stream_.expires_after(limits_.readTimeout);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
}

void HttpConnection::OnHeader(beast::error_code error) {
  if (error) return FailedRead(error);
  const auto length = parser_->content_length();
  // A declared length over the limit is refused before the body is read and before 100 Continue
  // would invite the client to send it.
  if (length && *length > limits_.maxBodyBytes) return Refuse(413);
  // A request without a body, such as a plain GET, is complete once its header is.
  if (parser_->is_done()) return Dispatch();
  // A client that sent this header may hold its body back until it gets the interim answer, so
  // that goes out before the body is read.
  if (!beast::iequals(parser_->get()[http::field::expect], "100-continue")) return ReadBody();
  boost::asio::async_write(stream_, boost::asio::buffer(kContinue.data(), kContinue.size()),
                           [self = shared_from_this()](beast::error_code writeError, std::size_t) {
                             if (writeError) return;
                             self->ReadBody();
                           });
}

void HttpConnection::ReadBody() {
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnBody(error); });
}

void HttpConnection::OnBody(beast::error_code error) {
  if (error) return FailedRead(error);
  Dispatch();
}

void HttpConnection::FailedRead(beast::error_code error) {
  // The limit and end-of-stream errors are in the same category as the parse errors, so they must
  // be tested before the general 400.
  if (error == http::error::body_limit) return Refuse(413);
  if (error == http::error::header_limit) return Refuse(431);
  // A client that went away or fell silent gets no answer; a broken request gets a 400.
  if (error == http::error::end_of_stream || error == http::error::partial_message) return;
  if (IsParseError(error)) return Refuse(400);
}

void HttpConnection::Dispatch() {
  auto message = parser_->release();
  const bool keepAlive = message.keep_alive();
  HttpRequest request;
  request.method = MethodOf(message.method());
  request.target = std::string(message.target());
  request.body = std::move(message.body());
  HttpAnswer answer;
  try {
    // The handler runs right here on the worker thread, and its index lets the handler pick what
    // belongs to that thread.
    answer = (*handler_)(request, HttpServer::CurrentWorker());
  } catch (const std::exception&) {
    // The request was read completely, so even after a failed handler the connection can go on to
    // the next one.
    answer = StatusOnly(500);
  }
  Write(std::move(answer), keepAlive);
}

void HttpConnection::Write(HttpAnswer&& answer, bool keepAlive) {
  response_ = {};
  response_.version(11);
  response_.result(static_cast<unsigned>(answer.status));
  response_.set(http::field::server, "korvana-service");
  response_.set(http::field::content_type, answer.contentType);
  response_.body() = std::move(answer.body);
  response_.keep_alive(keepAlive);
  // Sets the length header from the body, so it has to come after the body is in place.
  response_.prepare_payload();
  stream_.expires_after(limits_.writeTimeout);
  http::async_write(stream_, response_,
                    [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                      self->OnWritten(keepAlive, error);
                    });
}

void HttpConnection::OnWritten(bool keepAlive, beast::error_code error) {
  if (error) return;
  if (!keepAlive) return LingerAndClose();
  ReadHeader();
}

void HttpConnection::Refuse(int status) {
  response_ = {};
  response_.version(11);
  response_.result(static_cast<unsigned>(status));
  response_.set(http::field::server, "korvana-service");
  // Part of the refused request may still be unread and could not be told from a next request, so
  // the connection is not reused.
  response_.keep_alive(false);
  response_.prepare_payload();
  stream_.expires_after(limits_.writeTimeout);
  http::async_write(stream_, response_,
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (!error) self->LingerAndClose();
                    });
}

void HttpConnection::LingerAndClose() {
  beast::error_code ignored;
  // Only the sending side is closed: the client sees the end of the answer while its remaining
  // bytes can still be read.
  stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  // Set once and not renewed by Drain, so the two seconds cover all the reads together.
  stream_.expires_after(kLingerTime);
  Drain();
}

void HttpConnection::Drain() {
  stream_.async_read_some(boost::asio::buffer(drain_),
                          [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                            self->drained_ += bytes;
                            // On the end of the stream, the deadline or too much input the
                            // connection is released, and closed with its last owner.
                            if (error || self->drained_ > kMaxDrainBytes) return;
                            self->Drain();
                          });
}

}  // namespace korvana::service
