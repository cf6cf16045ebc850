#include "service/StopSignal.h"

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <ctime>

namespace korvana::service {
namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

void StopSignal::Block() {
  const sigset_t signals = StopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A client that hangs up while we write must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
}

int StopSignal::Wait() {
  const sigset_t signals = StopSignals();
  int received = 0;
  while (sigwait(&signals, &received) != 0) {
  }
  return received;
}

int StopSignal::WaitFor(std::chrono::seconds limit) {
  const sigset_t signals = StopSignals();
  const timespec timeout{static_cast<time_t>(limit.count()), 0};
  for (;;) {
    const int received = sigtimedwait(&signals, nullptr, &timeout);
    if (received > 0) return received;
    if (errno == EAGAIN) return 0;
    // EINTR: another signal came in between; wait again.
  }
}

}  // namespace korvana::service
