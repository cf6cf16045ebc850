/*
 * Wires the API and the update service into one HttpServer, each behind a handler that captures
 * `this`. The update service has no store of its own here: it runs its store work through the
 * API's Guarded. Start-up goes from clock to demo data to both listeners and only then to Start,
 * and Stop ends the server before the slow work.
 */
#include "service/ServiceHost.h"

#include <iostream>
#include <string_view>

#include "service/DemoData.h"
#include "service/StoreEngines.h"

namespace korvana::service {
namespace {

// Without a '?' find gives npos and the whole target is kept; "/tasks?page=2" gives "/tasks". The
// view points into `target` and must not outlive it.
std::string_view PathOnly(const std::string& target) {
  return std::string_view(target).substr(0, target.find('?'));
}

const char* MethodName(HttpRequest::Method method) {
  switch (method) {
    case HttpRequest::Method::Get:
      return "GET";
    case HttpRequest::Method::Post:
      return "POST";
    case HttpRequest::Method::Head:
      return "HEAD";
    default:
      return "OTHER";
  }
}

// The line is joined into one string first, so it reaches the stream in a single write call rather
// than in pieces between which other workers could write.
void WriteLogLine(const std::string& request, int status) {
  std::cerr << request + " " + std::to_string(status) + "\n" << std::flush;
}

// Writes method, path and status; the query string carries passwords and tokens and is never
// written anywhere. An answer that waits for slow work is written once it is complete.
HttpHandler Logged(HttpHandler handler) {
  return [handler = std::move(handler)](const HttpRequest& request, int worker) {
    HttpAnswer answer = handler(request, worker);
    std::string line = MethodName(request.method);
    line.append(" ").append(PathOnly(request.target));
    if (!answer.later) {
      WriteLogLine(line, answer.status);
      return answer;
    }
    // The status is known only when the last step has run, so each stage wraps the next: `later`
    // gets a wrapped resume, which passes on a wrapped step, which logs. The line is captured by
    // value because the request may be gone by then.
    answer.later = [later = std::move(answer.later), line](ResumeAnswer resume) {
      later([resume = std::move(resume), line](AnswerStep step) {
        resume([step = std::move(step), line](int stepWorker) {
          HttpAnswer completed = step(stepWorker);
          WriteLogLine(line, completed.status);
          return completed;
        });
      });
    };
    return answer;
  };
}

ApiSettings SettingsOf(const ServiceOptions& options) {
  ApiSettings settings = options.api;
  settings.cacheHall = options.cacheHall;
  return settings;
}

// The fake time is set before the clock is read, so demo data is dated by it too.
std::time_t StartClock(const ServiceOptions& options, Clock& clock) {
  if (options.fakeTime) clock.SetNow(*options.fakeTime);
  return clock.Now();
}

}  // namespace

// api_ is declared before update_ and so exists already when the update service receives a lambda
// that reaches into it.
ServiceHost::ServiceHost(const ServiceOptions& options, Clock& clock)
    : api_(OpenStoreEngine(options.database), options.threads, options.passwordCost, clock,
           SettingsOf(options)),
      update_(options.releaseFolder,
              [this](int worker, const UpdateService::StoreWork& work) {
                return api_.Guarded(worker, work);
              }),
      server_(options.threads, options.limits) {
  const std::time_t now = StartClock(options, clock);
  if (options.demo) DemoData::FillIfEmpty(api_.FirstConnection(), api_.Hasher(), now);
  HttpHandler api = [this](const HttpRequest& request, int worker) {
    return api_.Handle(request, worker);
  };
  HttpHandler update = [this](const HttpRequest& request, int worker) {
    return update_.Handle(request, worker);
  };
  if (options.logRequests) {
    api = Logged(std::move(api));
    update = Logged(std::move(update));
  }
  apiAddress_ = server_.Listen(options.apiAddress, std::move(api));
  updateAddress_ = server_.Listen(options.updateAddress, std::move(update));
  server_.Start();
}

// Stop may have been called before, so the two calls it makes have to bear being repeated.
ServiceHost::~ServiceHost() { Stop(); }

std::string ServiceHost::ReadyLine() const {
  return "korvana-service api=" + apiAddress_ + " update=" + updateAddress_;
}

void ServiceHost::Stop() {
  server_.Stop();
  // Log-ins still hashing hold connections of the server: they end while it is still there.
  api_.StopSlowWork();
}

}  // namespace korvana::service
