// Connects to the bus named on its command line through the layer's application, has a job run
// on the toolkit's thread pool, and ends normally, with both the bus thread and the pooled
// thread made slow to go: something of each thread's own takes a while to be freed after the
// thread's loop has ended. Its last step at exit says whether a toolkit thread was still there:
// exit code 3 if so, 0 if they were gone. 4: the bus did not answer; 5: the connection's objects
// did not live on a bus thread, or no pooled thread ran, so the check would prove nothing.

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/qt/ToolkitThreads.h"

namespace {

struct SlowToGo {
  ~SlowToGo() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
  void Keep() {}
};

std::atomic<int> slowToGoMade{0};

// Runs on the thread that is to be slow to go.
void MakeThisThreadSlowToGo() {
  static thread_local SlowToGo slow;
  slow.Keep();
  ++slowToGoMade;
}

void CheckTheToolkitThreadsAreGone() {
  if (ui::detail::ToolkitThreadsRun()) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Registered first, so it runs last.
  std::atexit(CheckTheToolkitThreadsAreGone);
  ui::Application application(argc, argv);
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("check"));
  if (!bus.isConnected()) return 4;
  QObject* onBusThread = bus.interface();
  if (onBusThread->thread() == QThread::currentThread()) return 5;
  // Handed over with nothing of this thread's in them: the toolkit's queues are its own.
  QMetaObject::invokeMethod(onBusThread, MakeThisThreadSlowToGo, Qt::QueuedConnection);
  QThreadPool::globalInstance()->start(MakeThisThreadSlowToGo);
  while (slowToGoMade < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!ui::detail::ToolkitThreadsRun()) return 5;
  return 0;
}
