#include "platform/ui/qt/UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace ui::detail {

namespace {

// The waiting side of a queued call.
class Rendezvous {
 public:
  void Finish() {
    std::lock_guard lock(mutex_);
    done_ = true;
    finished_.notify_all();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
};

// The caller holds this while it builds and queues a call, and the UI thread passes it before it
// touches anything of the call, its captures included. What the caller prepared is thereby
// handed over through a lock the thread checker sees, not only through the toolkit's own. It has
// to be reachable without the call's captures, hence one for all calls; it is held only briefly.
std::mutex& HandoverLock() {
  static std::mutex lock;
  return lock;
}

// Owned by the queued call: it finishes the rendezvous when the call has run, and also when the
// toolkit drops the call unrun, so the caller is never left waiting.
struct Finisher {
  explicit Finisher(std::shared_ptr<Rendezvous> r) : rendezvous(std::move(r)) {}
  ~Finisher() { rendezvous->Finish(); }
  std::shared_ptr<Rendezvous> rendezvous;
};

// The UI thread's end of QueueForUiThread. The queued work waits in `items`, under a lock the
// thread checker sees; the toolkit's queue carries only one wake-up per item.
class UiQueue : public QObject {
 public:
  static constexpr QEvent::Type kWakeUp = static_cast<QEvent::Type>(QEvent::User + 102);

 protected:
  void customEvent(QEvent* event) override;
};

std::mutex queueLock;
UiQueue* queue = nullptr;  // null while there is no application
std::deque<std::function<void()>> items;

void UiQueue::customEvent(QEvent* event) {
  if (event->type() != kWakeUp) return;
  std::function<void()> work;
  {
    std::lock_guard guard(queueLock);
    if (items.empty()) return;
    work = std::move(items.front());
    items.pop_front();
  }
  work();
}

}  // namespace

bool QueueForUiThread(std::function<void()> work) {
  std::lock_guard guard(queueLock);
  if (queue == nullptr) return false;
  items.push_back(std::move(work));
  QCoreApplication::postEvent(queue, new QEvent(UiQueue::kWakeUp));
  return true;
}

void OpenUiQueue() {
  std::lock_guard guard(queueLock);
  if (queue == nullptr) queue = new UiQueue;
}

// What is still queued is dropped: its waiting workers are released by what it owns.
void CloseUiQueue() {
  UiQueue* closing = nullptr;
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard guard(queueLock);
    std::swap(closing, queue);
    dropped.swap(items);
  }
  delete closing;
}

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& work) {
  if (OnUiThread()) {
    work();
    return;
  }
  RunQueuedAndWait(QCoreApplication::instance(), work);
}

void RunQueuedAndWait(QObject* context, const std::function<void()>& work) {
  auto rendezvous = std::make_shared<Rendezvous>();
  {
    auto finisher = std::make_shared<Finisher>(rendezvous);
    std::unique_lock preparing(HandoverLock());  // released before the finisher can finish
    QMetaObject::invokeMethod(
        context,
        [finisher, &work] {
          { std::lock_guard handedOver(HandoverLock()); }
          work();
        },
        Qt::QueuedConnection);
  }
  rendezvous->Wait();
}

}  // namespace ui::detail
