#include "service/http/HttpConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <linux/sockios.h>
#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <exception>
#include <string_view>

#include "service/http/PeerAddress.h"

namespace korvana::service {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr std::size_t kMaxDrainBytes = 4u << 20;
constexpr std::size_t kDrainPieceBytes = 4096;
// An overloaded connection is only waited for until its request line and header are in.
constexpr auto kRefusalReadTime = std::chrono::seconds(2);
constexpr std::size_t kFilePieceBytes = 64u << 10;
// The least room a read of the request takes in the connection's buffer.
constexpr std::size_t kSmallestReadBytes = 512;

constexpr auto kFirstAcknowledgePause = std::chrono::milliseconds(1);
constexpr auto kLongestAcknowledgePause = std::chrono::milliseconds(50);

HttpAnswer StatusOnly(int status) {
  HttpAnswer answer;
  answer.status = status;
  answer.contentType = "text/plain; charset=utf-8";
  return answer;
}

bool IsParseError(beast::error_code error) {
  return error.category() == http::make_error_code(http::error::bad_target).category();
}

// The status line and header fields, written by hand: every answer has the same few fields,
// and a HEAD answer carries the length of the body it leaves out. Written over `head`, whose
// room the connection keeps from answer to answer.
void WriteHead(std::string& head, int status, const std::string& contentType, std::uint64_t length,
               bool keepAlive, bool http10) {
  head.clear();
  head += "HTTP/1.1 ";
  head += std::to_string(status);
  head += ' ';
  const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
  head.append(reason.data(), reason.size());
  head += "\r\nServer: korvana-service\r\nContent-Type: ";
  head += contentType;
  head += "\r\nContent-Length: ";
  head += std::to_string(length);
  if (!keepAlive) {
    head += "\r\nConnection: close";
  } else if (http10) {
    head += "\r\nConnection: keep-alive";
  }
  head += "\r\n\r\n";
}

enum class Acknowledgement { Complete, Pending, Lost };

// What the kernel knows of the bytes sent: all acknowledged, some still on their way, or lost
// with the connection (reset or closed by the peer before acknowledging).
Acknowledgement AcknowledgementOf(int socket) {
  tcp_info info{};
  socklen_t length = sizeof info;
  int unacknowledged = 0;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
      ioctl(socket, SIOCOUTQ, &unacknowledged) != 0) {
    return Acknowledgement::Lost;
  }
  // A peer that half-closed may still read; any other state means the connection is over.
  if (info.tcpi_state != TCP_ESTABLISHED && info.tcpi_state != TCP_CLOSE_WAIT) {
    return Acknowledgement::Lost;
  }
  return unacknowledged == 0 ? Acknowledgement::Complete : Acknowledgement::Pending;
}

}  // namespace

HttpConnection::HttpConnection(Socket socket, std::shared_ptr<const HttpHandler> handler,
                               const ServerLimits& limits, std::shared_ptr<ConnectionQuota> quota,
                               std::shared_ptr<BufferBudget> budget,
                               std::shared_ptr<std::atomic<int>> loopConnections, Peer peer,
                               bool overloaded)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      watchdog_(socket_.get_executor()),
      buffer_(2 * std::size_t{limits.maxHeaderBytes}),
      handler_(std::move(handler)),
      limits_(limits),
      quota_(std::move(quota)),
      budget_(std::move(budget)),
      loopConnections_(std::move(loopConnections)),
      peer_(std::move(peer)),
      overloaded_(overloaded),
      client_(peer_.address) {
  ++*loopConnections_;
}

HttpConnection::~HttpConnection() {
  if (onAcknowledged_) {
    try {
      onAcknowledged_(false, -1);
    } catch (const std::exception&) {
      // Nothing more can be done for an answer whose connection is gone.
    }
  }
  ReleaseRequest();
  ReleaseAnswer();
  quota_->Give(peer_.address);
  --*loopConnections_;
}

void HttpConnection::Start() {
  // Answers are written without waiting (Write); one that does not fit goes on asynchronously.
  beast::error_code error;
  socket_.non_blocking(true, error);
  if (error) return;
  ReadHeader();
}

void HttpConnection::SetDeadline(std::chrono::steady_clock::time_point deadline) {
  deadline_ = deadline;
  if (!watchdogArmed_ || deadline < watchdogAt_) ArmWatchdog(deadline);
}

void HttpConnection::ClearDeadline() { deadline_ = std::chrono::steady_clock::time_point::max(); }

void HttpConnection::ArmWatchdog(std::chrono::steady_clock::time_point at) {
  watchdogAt_ = at;
  watchdogArmed_ = true;
  // A wait this replaces ends with an error and is ignored. The watchdog keeps the connection
  // no longer than its reads and writes do.
  watchdog_.expires_at(at);
  watchdog_.async_wait([weak = weak_from_this()](beast::error_code error) {
    if (error) return;
    if (const auto self = weak.lock()) self->OnWatchdog();
  });
}

void HttpConnection::OnWatchdog() {
  watchdogArmed_ = false;
  if (deadline_ == std::chrono::steady_clock::time_point::max()) return;
  if (std::chrono::steady_clock::now() < deadline_) return ArmWatchdog(deadline_);
  // Whatever waits on the socket ends with an error, as the peer's leaving would end it.
  beast::error_code ignored;
  socket_.close(ignored);
}

void HttpConnection::ReadHeader() {
  parser_.emplace(request_, requestHead_);
  parser_->header_limit(limits_.maxHeaderBytes);
  parser_->body_limit(limits_.maxBodyBytes);
  // Deadlines for the header and for the whole request, both from now, so a client that
  // trickles bytes cannot hold the connection open.
  requestDeadline_ = std::chrono::steady_clock::now() + limits_.readTimeout;
  auto headerTime = std::min(limits_.headerTimeout, limits_.readTimeout);
  if (overloaded_) headerTime = std::min<std::chrono::milliseconds>(headerTime, kRefusalReadTime);
  SetDeadline(std::chrono::steady_clock::now() + headerTime);
  http::async_read_header(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnHeader(error); });
}

void HttpConnection::OnHeader(beast::error_code error) {
  if (error) return FailedRead(error);
  if (overloaded_) return Refuse(503);
  if (peer_.balancer) client_ = ForwardedPeer(requestHead_.forwardedFor, peer_.address);
  // A coding after chunked leaves the body's end unknown (RFC 9112 6.3): taken as no body,
  // the bytes that follow would be read as a request of their own.
  if (!parser_->chunked() && requestHead_.transferEncoding) return Refuse(400);
  const auto length = parser_->content_length();
  if (length && *length > limits_.maxBodyBytes) return Refuse(413);
  if (parser_->is_done()) return Dispatch();
  const std::size_t expected = length ? static_cast<std::size_t>(*length) : limits_.maxBodyBytes;
  if (!budget_->TryTake(client_, expected)) return Refuse(503);
  heldRequest_ = expected;
  SetDeadline(requestDeadline_);
  if (!requestHead_.expectsContinue) return ReadBody();
  asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                    [self = shared_from_this()](beast::error_code writeError, std::size_t) {
                      if (writeError) return;
                      self->ReadBody();
                    });
}

void HttpConnection::ReadBody() {
  http::async_read(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code error, std::size_t) { self->OnBody(error); });
}

void HttpConnection::OnBody(beast::error_code error) {
  if (error) return FailedRead(error);
  Dispatch();
}

void HttpConnection::FailedRead(beast::error_code error) {
  if (error == http::error::body_limit) return Refuse(413);
  if (error == http::error::header_limit) return Refuse(431);
  // A client that went away or fell silent gets no answer; a broken request gets a 400.
  if (error == http::error::end_of_stream || error == http::error::partial_message) return;
  if (IsParseError(error)) return Refuse(400);
}

HttpRequest::Method HttpConnection::MethodOf(http::verb verb) {
  switch (verb) {
    case http::verb::get:
      return HttpRequest::Method::Get;
    case http::verb::post:
      return HttpRequest::Method::Post;
    case http::verb::head:
      return HttpRequest::Method::Head;
    default:
      return HttpRequest::Method::Other;
  }
}

void HttpConnection::Dispatch() {
  ClearDeadline();
  keepAlive_ = parser_->keep_alive();
  headOnly_ = requestHead_.verb == http::verb::head;
  http10_ = requestHead_.version == 10;
  request_.method = MethodOf(requestHead_.verb);
  request_.peer = client_;
  ReleaseRequest();
  HttpAnswer answer;
  try {
    answer = (*handler_)(request_, HttpServer::CurrentWorker());
  } catch (const std::exception&) {
    answer = StatusOnly(500);
  }
  // The body's bytes were given back to the budget above; a large target or forwarded value
  // is not kept while the connection waits for its next request.
  std::string().swap(request_.body);
  if (request_.target.capacity() > kSmallestReadBytes) std::string().swap(request_.target);
  if (requestHead_.forwardedFor.capacity() > kSmallestReadBytes)
    std::string().swap(requestHead_.forwardedFor);
  Answer(std::move(answer));
}

void HttpConnection::Answer(HttpAnswer&& answer) {
  if (answer.later) return RunLater(std::move(answer));
  if (answer.delay.count() > 0) return WriteAfter(std::move(answer));
  Write(std::move(answer));
}

void HttpConnection::RunLater(HttpAnswer&& answer) {
  const auto later = std::move(answer.later);
  auto self = shared_from_this();
  try {
    later([self](AnswerStep step) {
      // Back on this connection's strand, hence on a worker thread with its database.
      asio::post(self->socket_.get_executor(),
                 [self, step = std::move(step)] { self->Resume(step); });
    });
  } catch (const std::exception&) {
    Write(StatusOnly(500));
  }
}

void HttpConnection::Resume(const AnswerStep& step) {
  HttpAnswer answer;
  try {
    answer = step(HttpServer::CurrentWorker());
  } catch (const std::exception&) {
    answer = StatusOnly(500);
  }
  answer.later = nullptr;  // one round of slow work per request
  Answer(std::move(answer));
}

void HttpConnection::WriteAfter(HttpAnswer&& answer) {
  timer_.expires_after(answer.delay);
  timer_.async_wait(
      [self = shared_from_this(), answer = std::move(answer)](beast::error_code error) mutable {
        if (error) return;
        self->Write(std::move(answer));
      });
}

bool HttpConnection::HoldAnswer() {
  if (sharedBody_) {
    if (!budget_->TryTakeShared(sharedBody_.get(), sharedBody_->size())) return false;
    heldShared_ = sharedBody_.get();
    return true;
  }
  // A file goes out one piece at a time.
  const std::size_t bytes = file_ ? kFilePieceBytes : body_.size();
  if (!budget_->TryTake(client_, bytes)) return false;
  heldAnswer_ = bytes;
  return true;
}

void HttpConnection::ReleaseAnswer() {
  budget_->Give(client_, heldAnswer_);
  heldAnswer_ = 0;
  if (heldShared_ != nullptr) budget_->GiveShared(heldShared_);
  heldShared_ = nullptr;
}

void HttpConnection::ReleaseRequest() {
  budget_->Give(client_, heldRequest_);
  heldRequest_ = 0;
}

void HttpConnection::Write(HttpAnswer&& answer) {
  onAcknowledged_ = std::move(answer.onAcknowledged);
  file_ = std::move(answer.file);
  fileSent_ = 0;
  if (!file_) {
    sharedBody_ = std::move(answer.sharedBody);
    if (!sharedBody_) body_ = std::move(answer.body);
  }
  // A file goes out a piece at a time, each waiting for the peer: a download the budget has no
  // room for is refused before it begins.
  if (file_ && !HoldAnswer()) {
    file_.reset();
    Settle(false);
    keepAlive_ = false;
    return Write(StatusOnly(503));
  }
  const std::string& body = sharedBody_ ? *sharedBody_ : body_;
  const std::uint64_t length = file_ ? file_->Size() : body.size();
  WriteHead(head_, answer.status, answer.contentType, length, keepAlive_, http10_);
  const bool withBody = !headOnly_ && !file_;
  const std::array<asio::const_buffer, 2> buffers = {
      asio::buffer(head_), withBody ? asio::buffer(body) : asio::const_buffer()};
  SetDeadline(std::chrono::steady_clock::now() + limits_.writeTimeout);
  // An answer that fits the socket's send buffer, as nearly all do, is written here and now:
  // an asynchronous write would send it just the same, but hand its completion to the loop,
  // which then polls its sockets once more before the connection goes on.
  beast::error_code error;
  std::size_t written = socket_.write_some(buffers, error);
  if (error == asio::error::would_block || error == asio::error::try_again) {
    error = {};
    written = 0;
  }
  if (error || written == asio::buffer_size(buffers)) return OnHeadWritten(error);
  // What the peer has not taken waits here, and counts towards the budget while it waits.
  // Beyond the budget the answer is cut off, as if the connection had broken.
  if (!file_ && !HoldAnswer()) return OnHeadWritten(asio::error::no_buffer_space);
  std::array<asio::const_buffer, 2> rest = buffers;
  for (asio::const_buffer& piece : rest) {
    const std::size_t sent = std::min(piece.size(), written);
    piece += sent;
    written -= sent;
  }
  asio::async_write(socket_, rest,
                    [self = shared_from_this()](beast::error_code writeError, std::size_t) {
                      self->OnHeadWritten(writeError);
                    });
}

void HttpConnection::OnHeadWritten(beast::error_code error) {
  if (!error && file_ && !headOnly_) return WriteFilePiece();
  OnWritten(error);
}

void HttpConnection::WriteFilePiece() {
  if (fileSent_ == file_->Size()) return OnWritten({});
  piece_.resize(static_cast<std::size_t>(
      std::min<std::uint64_t>(kFilePieceBytes, file_->Size() - fileSent_)));
  std::size_t read = 0;
  try {
    read = file_->Read(fileSent_, piece_.data(), piece_.size());
  } catch (const std::exception&) {
  }
  // A file that shrank under us cannot give the length already sent: end the connection.
  if (read == 0) return OnWritten(asio::error::make_error_code(asio::error::eof));
  fileSent_ += read;
  asio::async_write(socket_, asio::buffer(piece_.data(), read),
                    [self = shared_from_this()](beast::error_code error, std::size_t) {
                      if (error) return self->OnWritten(error);
                      self->WriteFilePiece();
                    });
}

void HttpConnection::OnWritten(beast::error_code error) {
  // A connection that never reads its answer should not keep a reference to it either.
  // Given back while the answer is still ours: a shared one is known by its address.
  ReleaseAnswer();
  std::string().swap(body_);
  sharedBody_.reset();
  file_.reset();
  std::string().swap(piece_);
  ClearDeadline();
  if (error) return Settle(false);
  if (!onAcknowledged_) return Continue();
  if (headOnly_) {
    Settle(false);  // nothing of what was to be delivered went out
    return Continue();
  }
  acknowledgeDeadline_ = std::chrono::steady_clock::now() + limits_.acknowledgeTimeout;
  AwaitAcknowledgement(kFirstAcknowledgePause);
}

void HttpConnection::AwaitAcknowledgement(std::chrono::milliseconds pause) {
  const Acknowledgement state = AcknowledgementOf(socket_.native_handle());
  if (state == Acknowledgement::Complete) {
    Settle(true);
    return Continue();
  }
  // Lost or overdue: not delivered, and the connection is of no further use.
  if (state == Acknowledgement::Lost || std::chrono::steady_clock::now() >= acknowledgeDeadline_) {
    return Settle(false);
  }
  timer_.expires_after(pause);
  timer_.async_wait([self = shared_from_this(), pause](beast::error_code error) {
    if (error) return self->Settle(false);
    self->AwaitAcknowledgement(std::min(pause * 2, kLongestAcknowledgePause));
  });
}

void HttpConnection::Settle(bool acknowledged) {
  if (!onAcknowledged_) return;
  const auto settle = std::move(onAcknowledged_);
  onAcknowledged_ = nullptr;
  try {
    settle(acknowledged, HttpServer::CurrentWorker());
  } catch (const std::exception&) {
    // The receiver decides what an unsettled answer means; nothing to add here.
  }
}

void HttpConnection::Continue() {
  if (!keepAlive_) return LingerAndClose();
  // An idle connection keeps no more than the bytes of a request already sent behind this one,
  // or the room of the smallest read, which the next read takes at once anyway.
  if (buffer_.capacity() > kSmallestReadBytes) buffer_.shrink_to_fit();
  ReadHeader();
}

void HttpConnection::Refuse(int status) {
  keepAlive_ = false;
  headOnly_ = false;
  Write(StatusOnly(status));
}

void HttpConnection::LingerAndClose() {
  beast::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  SetDeadline(std::chrono::steady_clock::now() + kLingerTime);
  Drain();
}

void HttpConnection::Drain() {
  buffer_.clear();
  socket_.async_read_some(buffer_.prepare(kDrainPieceBytes),
                          [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
                            self->drained_ += bytes;
                            // On the end of the stream, the deadline or too much input the
                            // connection is released, and closed with its last owner.
                            if (error || self->drained_ > kMaxDrainBytes) return;
                            self->Drain();
                          });
}

}  // namespace korvana::service
