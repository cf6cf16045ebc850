#include "platform/ui/Worker.h"

#include <atomic>
#include <thread>

namespace ui {

namespace {

std::atomic<int> running{0};

}  // namespace

void StartWorker(std::function<void()> work) {
  ++running;
  std::thread([work = std::move(work)]() mutable {
    work();
    work = nullptr;  // what it holds goes before the worker counts as ended
    --running;
  }).detach();
}

int RunningWorkers() { return running.load(); }

}  // namespace ui
