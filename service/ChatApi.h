#pragma once

// Chat between members about a task.

#include "service/ApiCall.h"
#include "service/HttpMessages.h"

namespace korvana::service {

class ChatApi {
 public:
  // POST /chat?token= with Content, Receiver and RelateTask
  static HttpAnswer Send(ApiCall& call);
  // GET /get-message?token=
  static HttpAnswer Take(ApiCall& call);
};

}  // namespace korvana::service
