#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/DesktopNotifier.h"

class QDBusPendingCallWatcher;

namespace ui::detail {

// The UI thread's side of DesktopNotifier: the connection once a worker has made it, and per tag
// the notification the desktop shows and the one waiting to replace it.
class NotificationBus : public QObject {
  Q_OBJECT

 public:
  NotificationBus(std::string busAddress, DesktopNotifier::Log log);
  ~NotificationBus() override;

  // Starts the worker that connects; its answer reaches `self` only while it lives.
  static void Connect(const std::shared_ptr<NotificationBus>& self);

  void Notify(Notification notification);
  void Withdraw(const std::u16string& tag);

 private slots:
  void OnActionInvoked(uint id, const QString& action);
  void OnNotificationClosed(uint id, uint reason);

 private:
  enum class State { Connecting, Connected, NoBus };

  struct Shown {
    uint32_t id = 0;                   // 0: nothing on the desktop
    bool answerPending = false;        // a Notify is on its way; its id comes with the answer
    bool withdrawn = false;            // take it off as soon as its id is known
    std::optional<Notification> next;  // waits for the connection or for the pending answer
    WindowRef target;
  };

  void Connected(QDBusConnection connection);
  void Send(const std::u16string& tag, Shown& shown, const Notification& notification);
  void Answered(const std::u16string& tag, QDBusPendingCallWatcher& call);
  void Close(uint32_t id);
  void LogOnce(const QString& problem);
  std::map<std::u16string, Shown>::iterator FindById(uint32_t id);

  std::string busAddress_;
  QString connectionName_;  // of a connection made for busAddress_, which we disconnect
  DesktopNotifier::Log log_;
  State state_ = State::Connecting;
  std::optional<QDBusConnection> connection_;
  std::map<std::u16string, Shown> shown_;
  bool logged_ = false;
};

}  // namespace ui::detail
