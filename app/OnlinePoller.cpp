#include "app/OnlinePoller.h"

#include <atomic>
#include <thread>
#include <utility>

#include "app/CKorvanaDlg.h"
#include "net/ServiceApi.h"
#include "platform/ui/Worker.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {
namespace {

std::atomic<std::chrono::milliseconds::rep> gPeriodMs{OnlinePoller::kPeriod.count()};

}  // namespace

void OnlinePoller::Start(CKorvanaDlg& mainWindow, std::string apiBase) {
  ui::StartWorker([&mainWindow, apiBase = std::move(apiBase)]() mutable {
    OnlinePoller(mainWindow, std::move(apiBase)).Run();
  });
}

void OnlinePoller::SetPeriodForTests(std::chrono::milliseconds period) {
  gPeriodMs = period.count();
}

OnlinePoller::OnlinePoller(CKorvanaDlg& mainWindow, std::string apiBase)
    : mainWindow_(mainWindow), apiBase_(std::move(apiBase)) {}

void OnlinePoller::Run() {
  for (;;) {
    ReportPresence();
    FetchOnlineCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(gPeriodMs.load()));
  }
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
void OnlinePoller::FetchOnlineCount() {
  std::string answer;
  int status = Perform(api::GetOnlineCount(apiBase_), answer);
  if (status != 200) answer.clear();
  mainWindow_.StoreOnlineCountAnswer(std::move(answer));
  if (status == 200) mainWindow_.Send(UM_ONLINE_COUNT_READY);
}

}  // namespace korvana
