// korvana-service from the raw bytes of requests to its answers, in this process: the bytes are
// read with the same HTTP parser and limits as a connection reads them, possibly several
// requests one after the other as on a kept-alive connection, and each is answered by the API
// over an in-memory database holding the demo marketplace. The service starts afresh every few
// hundred inputs, so what the fuzzer stores does not pile up and slow every later input.
//
// "{token}" and "{token2}" anywhere in a request stand for the session tokens of two logged-in
// demo members (DemoLogins.h), so the requests that need a login are reached too.
//
// Properties: no request makes the service fail (500: an exception escaped a handler or the
// database failed), and every answer body is well-formed XML, whatever the stored texts.

#include <libxml/parser.h>

#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/DemoLogins.h"
#include "fuzz/FuzzCheck.h"
#include "service/DemoData.h"
#include "service/StoreEngines.h"
#include "service/api/ApiService.h"
#include "service/api/Clock.h"
#include "service/http/HttpConnection.h"
#include "service/http/HttpServer.h"

namespace {

namespace http = boost::beast::http;
using korvana::fuzz::Check;
using korvana::service::AnswerStep;
using korvana::service::ApiService;
using korvana::service::HttpAnswer;
using korvana::service::HttpRequest;

struct Service {
  korvana::service::Clock clock;
  std::unique_ptr<ApiService> api;
  korvana::fuzz::DemoLogins logins;
};

Service& TheService() {
  static Service service;
  return service;
}

// Slow work (password hashing) runs on the service's hashing threads; its last step comes back
// here and runs on this thread, which owns the one database connection, as a connection's
// strand would run it.
HttpAnswer Completed(HttpAnswer answer) {
  if (!answer.later) return answer;
  auto step = std::make_shared<std::promise<AnswerStep>>();
  auto stepReady = step->get_future();
  answer.later([step](AnswerStep last) { step->set_value(std::move(last)); });
  HttpAnswer completed = stepReady.get()(0);
  completed.later = nullptr;
  return completed;
}

bool IsWellFormedXml(const std::string& body) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  context->sax->serror = [](void*, xmlErrorPtr) {};
  xmlDocPtr document = xmlCtxtReadMemory(context, body.data(), static_cast<int>(body.size()),
                                         nullptr, nullptr, XML_PARSE_NONET);
  const bool wellFormed = document != nullptr && context->wellFormed != 0;
  xmlFreeDoc(document);
  xmlFreeParserCtxt(context);
  return wellFormed;
}

HttpAnswer Answer(HttpRequest request) {
  Service& service = TheService();
  HttpAnswer answer = Completed(service.api->Handle(request, 0));
  // The client took every byte: a chat message handed out is delivered.
  if (answer.onAcknowledged) answer.onAcknowledged(true, 0);
  return answer;
}

void CheckAnswer(const HttpAnswer& answer) {
  Check(answer.status != 500, "no request makes the service fail");
  Check(answer.status >= 200 && answer.status < 600, "the status is an HTTP status");
  if (answer.file) return;
  const std::string& body = answer.sharedBody ? *answer.sharedBody : answer.body;
  Check(IsWellFormedXml(body), "every answer is well-formed XML");
}

std::string LogIn(std::string_view account) {
  HttpRequest login;
  login.target = "/user?username=" + std::string(account) +
                 "&password=" + korvana::service::DemoData::kPassword;
  login.peer = "127.0.0.2";
  return Answer(login).body;
}

// One request from the front of the bytes, answered; the bytes it took are removed. False when
// no further request can be read (the connection would answer its error and close).
bool AnswerOne(std::string_view& bytes) {
  const korvana::service::ServerLimits limits;
  http::request_parser<http::string_body> parser;
  parser.header_limit(limits.maxHeaderBytes);
  parser.body_limit(limits.maxBodyBytes);
  parser.eager(true);
  boost::beast::error_code error;
  while (!parser.is_done()) {
    const std::size_t used =
        bytes.empty() ? 0 : parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
    bytes.remove_prefix(used);
    if (error == http::error::need_more) error = {};
    if (error) return false;
    if (used > 0) continue;
    // Nothing more to read: the client has ended its side of the connection.
    parser.put_eof(error);
    if (error || !parser.is_done()) return false;
  }
  auto message = parser.release();
  HttpRequest request;
  request.method = korvana::service::HttpConnection::MethodOf(message.method());
  request.target = TheService().logins.WithTokens(std::string(message.target()));
  request.body = TheService().logins.WithTokens(std::move(message.body()));
  request.peer = "127.0.0.1";
  CheckAnswer(Answer(std::move(request)));
  return message.keep_alive();
}

// A fresh database with the demo marketplace and a fresh API (throttle, sessions, hall cache).
void Restart() {
  Service& service = TheService();
  service.api.reset();
  service.clock.Freeze(1716177600);  // a fixed day, so a crash reads the same on every run
  service.api =
      std::make_unique<ApiService>(korvana::service::OpenStoreEngine(":memory:"), 1,
                                   korvana::service::PasswordCost::Minimal, service.clock);
  korvana::service::DemoData::FillIfEmpty(service.api->FirstConnection(), service.api->Hasher(),
                                          service.clock.Now());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Service& service = TheService();
  if (service.logins.Due()) {
    Restart();
    service.logins.LogInAll(LogIn);
  }
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty() && AnswerOne(bytes)) {
  }
  return 0;
}
