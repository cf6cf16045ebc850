#pragma once

// What the HTTP layer hands to a service and what it gets back: plain values, so the services
// know nothing of sockets and can be driven directly.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "service/http/OpenFile.h"

namespace korvana::service {

struct HttpRequest {
  // HEAD is answered like GET without the body, where a service allows it at all.
  enum class Method { Get, Post, Head, Other };
  Method method = Method::Get;
  std::string target;  // path and query, as sent
  std::string body;
  std::string peer;  // who the client is for every per-address rule: PeerAddress()
};

struct HttpAnswer;
// The part of an answer's work that needs a database connection: run on a worker thread of the
// server, whose index it is given.
using AnswerStep = std::function<HttpAnswer(int worker)>;
// Hands the last step of slow work back to the connection; callable once, from any thread.
using ResumeAnswer = std::function<void(AnswerStep)>;

struct HttpAnswer {
  int status = 200;
  std::string contentType = "application/xml; charset=utf-8";
  std::string body;
  // Bytes many connections send at once (a cached answer): sent without a copy, instead of body.
  std::shared_ptr<const std::string> sharedBody;
  // A file sent from disk piece by piece, instead of either body.
  std::shared_ptr<OpenFile> file;
  // Held back this long before it is written (a throttled log-in).
  std::chrono::milliseconds delay{0};
  // Work too slow for the network threads (password hashing): when set, the rest of this answer
  // is not used; the connection calls it with a ResumeAnswer and writes what that step builds.
  std::function<void(ResumeAnswer)> later;
  // Told once whether the peer's TCP acknowledged every byte of the answer (false on a reset,
  // a closed peer, a time limit, or when the answer was never sent), on a worker thread whose
  // index it is given, or with -1 when the server is going down.
  std::function<void(bool acknowledged, int worker)> onAcknowledged;
};

// Called on a worker thread of the server; worker is that thread's index (0 .. threads - 1).
using HttpHandler = std::function<HttpAnswer(const HttpRequest& request, int worker)>;

}  // namespace korvana::service
