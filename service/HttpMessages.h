#pragma once

// What the HTTP layer hands to a service and what it gets back: plain values, so the services
// know nothing of sockets and can be driven directly.

#include <functional>
#include <string>

namespace korvana::service {

struct HttpRequest {
  enum class Method { Get, Post, Other };
  Method method = Method::Get;
  std::string target;  // path and query, as sent
  std::string body;
};

struct HttpAnswer {
  int status = 200;
  std::string contentType = "application/xml; charset=utf-8";
  std::string body;
};

// Called on a worker thread of the server; worker is that thread's index (0 .. threads - 1).
using HttpHandler = std::function<HttpAnswer(const HttpRequest& request, int worker)>;

}  // namespace korvana::service
