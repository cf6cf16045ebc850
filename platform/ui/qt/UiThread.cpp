#include "platform/ui/qt/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace ui::detail {

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void RunOnUiThread(const std::function<void()>& work) {
  if (OnUiThread()) {
    work();
    return;
  }
  // If the application goes away first, the queued call is dropped and the caller released.
  QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

}  // namespace ui::detail
