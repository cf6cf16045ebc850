// Connects to the bus named on its command line through the layer's application and ends
// normally, with the toolkit's bus thread made slow to go: something of that thread's own takes
// a while to be freed after the thread's loop has ended. Its last step at exit says whether the
// bus thread was still there: exit code 3 if so, 0 if it was gone. 4: the bus did not answer;
// 5: the connection's objects did not live on a bus thread, so the check would prove nothing.

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/qt/BusThread.h"

namespace {

struct SlowToGo {
  ~SlowToGo() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
  void Keep() {}
};

std::atomic<bool> slowToGoMade{false};

void CheckTheBusThreadIsGone() {
  if (ui::detail::BusThreadRuns()) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // Registered first, so it runs last.
  std::atexit(CheckTheBusThreadIsGone);
  ui::Application application(argc, argv);
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("check"));
  if (!bus.isConnected()) return 4;
  QObject* onBusThread = bus.interface();
  if (!ui::detail::BusThreadRuns() || onBusThread->thread() == QThread::currentThread()) return 5;
  // Handed over with nothing of this thread's in it: the toolkit's queue is its own.
  QMetaObject::invokeMethod(
      onBusThread,
      [] {
        static thread_local SlowToGo slow;
        slow.Keep();
        slowToGoMade = true;
      },
      Qt::QueuedConnection);
  while (!slowToGoMade) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}
