#pragma once

// The task hall's tasks: list, one task, publish.

#include "service/api/ApiCall.h"
#include "service/http/HttpMessages.h"

namespace korvana::service {

class TaskApi {
 public:
  // GET /tasks?price=
  static HttpAnswer List(ApiCall& call);
  // GET /task?id=
  static HttpAnswer Get(ApiCall& call);
  // POST /task?token= with price and note
  static HttpAnswer Publish(ApiCall& call);
};

}  // namespace korvana::service
