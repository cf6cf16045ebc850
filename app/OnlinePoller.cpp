#include "app/OnlinePoller.h"

#include <atomic>
#include <utility>

#include "net/ServiceApi.h"
#include "platform/ui/Worker.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {
namespace {

std::atomic<std::chrono::milliseconds::rep> gPeriodMs{OnlinePoller::kPeriod.count()};

}  // namespace

void OnlinePoller::StoredAnswer::Replace(std::string answer) {
  std::lock_guard guard(lock_);
  answer_ = std::move(answer);
}

std::string OnlinePoller::StoredAnswer::Copy() const {
  std::lock_guard guard(lock_);
  return answer_;
}

void OnlinePoller::Start(ui::WindowRef mainWindow, std::shared_ptr<StoredAnswer> store,
                         std::string apiBase) {
  ui::StartWorker([mainWindow = std::move(mainWindow), store = std::move(store),
                   apiBase = std::move(apiBase)]() mutable {
    OnlinePoller(std::move(mainWindow), std::move(store), std::move(apiBase)).Run();
  });
}

void OnlinePoller::SetPeriodForTests(std::chrono::milliseconds period) {
  gPeriodMs = period.count();
}

OnlinePoller::OnlinePoller(ui::WindowRef mainWindow, std::shared_ptr<StoredAnswer> store,
                           std::string apiBase)
    : mainWindow_(std::move(mainWindow)), store_(std::move(store)), apiBase_(std::move(apiBase)) {}

void OnlinePoller::Run() {
  do {
    ReportPresence();
    if (!FetchOnlineCount()) return;
  } while (mainWindow_.SleepWhileAlive(std::chrono::milliseconds(gPeriodMs.load())));
}

// The token never changes once set, so the address is formed only once.
void OnlinePoller::ReportPresence() {
  if (!presence_) {
    std::string token = Session::Instance().Token();
    if (token.empty()) return;
    presence_ = api::UpdateUser(apiBase_, token);
  }
  std::string scratch;
  Perform(*presence_, scratch);
}

// Every cycle replaces the stored answer, so a login after a failed cycle shows no count rather
// than an old one. Only a 200 rebuilds the title, and only a 200's body is kept: the page of a
// failing server (404, 500) is no count, and the login's title would show its text.
bool OnlinePoller::FetchOnlineCount() {
  std::string answer;
  int status = Perform(api::GetOnlineCount(apiBase_), answer);
  if (status != 200) answer.clear();
  store_->Replace(std::move(answer));
  if (status != 200) return !mainWindow_.IsGone();
  return mainWindow_.Send(UM_ONLINE_COUNT_READY).has_value();
}

}  // namespace korvana
