/*
 * Takes a request through housekeeping, then through the route table to a handler, on the
 * connection that belongs to the given worker. Handlers, housekeeping and the last steps of slow
 * work all run inside one guard, which turns their exceptions into statuses. The constructor
 * migrates the schema and sets the context's finish function, so both are in place before the
 * first request.
 */
#include "service/api/ApiService.h"

#include <iostream>
#include <stdexcept>
#include <string_view>

#include "service/api/ApiCall.h"
#include "service/api/ApiError.h"
#include "service/api/ChatApi.h"
#include "service/api/MemberApi.h"
#include "service/api/TaskApi.h"
#include "service/api/TaskItemApi.h"
#include "service/api/XmlWriter.h"
#include "service/store/Store.h"

namespace korvana::service {
namespace {

using Method = HttpRequest::Method;
using Handler = HttpAnswer (*)(ApiCall&);

struct RouteEntry {
  std::string_view path;
  Method method;
  Handler handler;
};

constexpr RouteEntry kRoutes[] = {
    {"/user", Method::Get, MemberApi::Get},
    {"/user", Method::Post, MemberApi::SignUp},
    {"/user/online", Method::Get, MemberApi::OnlineCount},
    {"/user/update", Method::Get, MemberApi::UpdatePresence},
    {"/tasks", Method::Get, TaskApi::List},
    {"/task", Method::Get, TaskApi::Get},
    {"/task", Method::Post, TaskApi::Publish},
    {"/task-item", Method::Post, TaskItemApi::Add},
    {"/task-items", Method::Get, TaskItemApi::List},
    {"/task-item/update", Method::Post, TaskItemApi::Edit},
    {"/task-item/update", Method::Get, TaskItemApi::SetStatus},
    {"/chat", Method::Post, ChatApi::Send},
    {"/get-message", Method::Get, ChatApi::Take},
};

HttpAnswer StatusAnswer(int status) { return ApiCall::Status(status); }

}  // namespace

ApiService::ApiService(std::unique_ptr<StoreEngine> engine, int workers, PasswordCost cost,
                       const Clock& clock, const ApiSettings& settings)
    : context_(clock, cost, settings), engine_(std::move(engine)) {
  if (workers < 1) throw std::invalid_argument("the API needs at least one worker");
  // The watch is registered before any connection opens, and the schema is migrated on the first
  // connection before the others are made. context_ is declared before engine_, so the engine is
  // destroyed first and the watch outlives it.
  engine_->Watch(context_.watch);
  connections_.push_back(engine_->Connect());
  engine_->Migrate(*connections_.front());
  while (static_cast<int>(connections_.size()) < workers) {
    connections_.push_back(engine_->Connect());
  }
  // The finishing call has no query, body or peer, so a step must carry what it needs from the
  // original request. `step` can be captured by reference because Guarded runs the work before it
  // returns.
  context_.finish = [this](int worker, const ApiCall::Finish& step) {
    return Guarded(worker, [this, &step](StoreConnection& store) {
      ApiCall call(store, context_, context_.clock.Now(), Parameters(), {}, {});
      return step(call);
    });
  };
}

HttpAnswer ApiService::Handle(const HttpRequest& request, int worker) {
  KeepHouse(worker);
  return Guarded(worker,
                 [this, &request](StoreConnection& store) { return Route(request, store); });
}

void ApiService::KeepHouse(int worker) {
  const std::time_t now = context_.clock.Now();
  if (!context_.housekeeping.Due(now)) return;
  // A failure is logged and tried again when the work is next due; the request goes on.
  Guarded(worker, [this, now](StoreConnection& store) {
    context_.housekeeping.Run(store, now);
    return ApiCall::Done();
  });
}

HttpAnswer ApiService::Guarded(int worker,
                               const std::function<HttpAnswer(StoreConnection&)>& work) {
  // Checked outside the try, so a wrong worker number reaches the caller as an exception instead
  // of becoming a 500.
  if (worker < 0 || worker >= static_cast<int>(connections_.size())) {
    throw std::out_of_range("no database connection for this worker");
  }
  // ApiError is itself a std::exception, so its handler must come before the general one, or a 403
  // would be answered as a 500.
  try {
    return work(*connections_[static_cast<std::size_t>(worker)]);
  } catch (const ApiError& refusal) {
    return StatusAnswer(refusal.Status());
  } catch (const StoreError& failure) {
    if (failure.IsBusy()) return StatusAnswer(503);
    std::cerr << "korvana-service: database: " << failure.what() << std::endl;
    return StatusAnswer(500);
  } catch (const std::exception& failure) {
    std::cerr << "korvana-service: " << failure.what() << std::endl;
    return StatusAnswer(500);
  }
}

// "/task?id=5" splits into "/task" and "id=5"; without a question mark the whole target is the
// path and the query is empty.
HttpAnswer ApiService::Route(const HttpRequest& request, StoreConnection& store) {
  const std::string_view target = request.target;
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  bool pathKnown = false;
  for (const RouteEntry& route : kRoutes) {
    if (route.path != path) continue;
    pathKnown = true;
    // The scan goes on, since the path may be listed again with another method; a POST to /tasks
    // finds no such entry and ends as 405.
    if (route.method != request.method) continue;
    auto parameters = Parameters::Parse(query);
    if (!parameters) return StatusAnswer(400);
    ApiCall call(store, context_, context_.clock.Now(), std::move(*parameters), request.body,
                 request.peer);
    return route.handler(call);
  }
  // HEAD too is 405: several GETs change state, and a HEAD must not.
  return StatusAnswer(pathKnown ? 405 : 404);
}

}  // namespace korvana::service
