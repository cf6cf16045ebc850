#pragma once

// A member's task management: add a task, list, edit, change progress, delete.

#include "service/api/ApiCall.h"
#include "service/http/HttpMessages.h"

namespace korvana::service {

class TaskItemApi {
 public:
  // POST /task-item?token=&pid=
  static HttpAnswer Add(ApiCall& call);
  // GET /task-items?token=&date=   (0: created today, 1: created before today)
  static HttpAnswer List(ApiCall& call);
  // POST /task-item/update?token=&id= with price and note
  static HttpAnswer Edit(ApiCall& call);
  // GET /task-item/update?token=&id=&status=   (0, 1, 2; 99 deletes)
  static HttpAnswer SetStatus(ApiCall& call);

 private:
  // The item named by the query's id, after checking it belongs to the caller.
  static std::int64_t RequireOwnItem(ApiCall& call);
};

}  // namespace korvana::service
