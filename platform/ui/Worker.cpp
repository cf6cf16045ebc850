#include "platform/ui/Worker.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ui {

namespace {

std::atomic<int> running{0};

struct WorkerThread {
  std::thread thread;
  // Set as the work returns; the thread itself ends a little later.
  std::shared_ptr<std::atomic<bool>> returned;
};

std::mutex threadsLock;
// Never destroyed: a worker still running when the program ends keeps its entry.
std::vector<WorkerThread>& Threads() {
  static auto* threads = new std::vector<WorkerThread>;
  return *threads;
}

// The threads whose work returned, taken out of the list to be joined.
std::vector<std::thread> TakeReturned() {
  std::vector<std::thread> returned;
  std::lock_guard guard(threadsLock);
  std::vector<WorkerThread>& threads = Threads();
  for (auto it = threads.begin(); it != threads.end();) {
    if (it->returned->load()) {
      returned.push_back(std::move(it->thread));
      it = threads.erase(it);
    } else {
      ++it;
    }
  }
  return returned;
}

void Join(std::vector<std::thread> threads) {
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

void StartWorker(std::function<void()> work) {
  // Threads of earlier workers are joined as new ones start, so that their number stays small.
  Join(TakeReturned());
  ++running;
  auto returned = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), returned]() mutable {
    work();
    work = nullptr;  // what it holds goes before the worker counts as ended
    // Returned before ended: whoever saw no worker running then finds this one to join.
    returned->store(true);
    --running;
  });
  std::lock_guard guard(threadsLock);
  Threads().push_back({std::move(thread), std::move(returned)});
}

int RunningWorkers() { return running.load(); }

void JoinEndedWorkers() { Join(TakeReturned()); }

}  // namespace ui
