#pragma once

// Chat between members about a task.

#include "service/api/ApiCall.h"
#include "service/http/HttpMessages.h"

namespace korvana::service {

class ChatApi {
 public:
  // POST /chat?token= with Content, Receiver and RelateTask: to another member who takes chat,
  // about a task one of the two published.
  static HttpAnswer Send(ApiCall& call);
  // GET /get-message?token=: the oldest waiting messages, marked delivered only once the
  // poller's TCP acknowledged the answer.
  static HttpAnswer Take(ApiCall& call);
};

}  // namespace korvana::service
