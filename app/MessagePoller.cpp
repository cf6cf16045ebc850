#include "app/MessagePoller.h"

#include <atomic>
#include <thread>
#include <utility>

#include "app/CKorvanaDlg.h"
#include "platform/ui/Worker.h"
#include "session/Messages.h"

namespace korvana {
namespace {

std::atomic<std::chrono::milliseconds::rep> gPeriodMs{MessagePoller::kPeriod.count()};

}  // namespace

void MessagePoller::Start(CKorvanaDlg& mainWindow, const std::string& apiBase,
                          const std::string& token) {
  ui::StartWorker([&mainWindow, request = api::GetMessages(apiBase, token)]() mutable {
    MessagePoller(mainWindow, std::move(request)).Run();
  });
}

void MessagePoller::SetPeriodForTests(std::chrono::milliseconds period) {
  gPeriodMs = period.count();
}

MessagePoller::MessagePoller(CKorvanaDlg& mainWindow, Request request)
    : mainWindow_(mainWindow), request_(std::move(request)) {}

void MessagePoller::Run() {
  for (;;) {
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(gPeriodMs.load()));
  }
}

// The main window reads the answer only in the UM_ANSWER_READY sent here, and the next poll
// starts only after that has been handled.
void MessagePoller::Poll() {
  std::string answer;
  if (Perform(request_, answer) != 200) return;
  mainWindow_.StoreMessagesAnswer(std::move(answer));
  mainWindow_.Send(UM_ANSWER_READY);
}

}  // namespace korvana
