/*
 * Repeats one prepared request on a worker thread, with the time between an answer's handling and
 * the next request set by a shared atomic period.
 */
#include "app/MessagePoller.h"

#include <atomic>
#include <utility>

#include "platform/ui/Worker.h"
#include "session/Messages.h"

namespace korvana {
namespace {

// Atomic because the worker reads it while another thread may set it; starts at 2000.
std::atomic<std::chrono::milliseconds::rep> gPeriodMs{MessagePoller::kPeriod.count()};

}  // namespace

void MessagePoller::Start(ui::WindowRef mainWindow, const std::string& apiBase,
                          const std::string& token) {
  ui::StartWorker(
      [mainWindow = std::move(mainWindow), request = api::GetMessages(apiBase, token)]() mutable {
        MessagePoller(std::move(mainWindow), std::move(request)).Run();
      });
}

void MessagePoller::SetPeriodForTests(std::chrono::milliseconds period) {
  gPeriodMs = period.count();
}

MessagePoller::MessagePoller(ui::WindowRef mainWindow, Request request)
    : mainWindow_(std::move(mainWindow)), request_(std::move(request)) {}

void MessagePoller::Run() {
  // The period is loaded afresh each round, so a change applies from the next sleep, not the
  // current one.
  while (Poll() && mainWindow_.SleepWhileAlive(std::chrono::milliseconds(gPeriodMs.load()))) {
  }
}

// The answer goes with the UM_ANSWER_READY sent here, and the next poll starts only after that
// has been handled.
bool MessagePoller::Poll() {
  std::string answer;
  // Any other status, such as 500, drops the body and retries after the usual sleep while the
  // window exists.
  if (Perform(request_, answer) != 200) return !mainWindow_.IsGone();
  return mainWindow_.SendWith(UM_ANSWER_READY, std::move(answer)).has_value();
}

}  // namespace korvana
