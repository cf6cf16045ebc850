#include "platform/ui/qt/NotificationBus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/ui/Window.h"
#include "platform/ui/Worker.h"
#include "platform/ui/qt/Text.h"
#include "platform/ui/qt/UiThread.h"

namespace ui::detail {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The program's name and its icon's name in the desktop's icon theme, which the packages install
// (and the desktop file that names both).
const QString kAppName = QStringLiteral("Korvana");
const QString kIconName = QStringLiteral("korvana");
const QString kDesktopEntry = QStringLiteral("korvana");
// The action of a click on the notification itself.
const QString kDefaultAction = QStringLiteral("default");

QString NewConnectionName() {
  static std::atomic<int> count{0};
  return QStringLiteral("korvana-notifications-%1").arg(++count);
}

void LogToStandardError(const std::string& line) {
  std::fprintf(stderr, "korvana: %s\n", line.c_str());
}

}  // namespace

NotificationBus::NotificationBus(std::string busAddress, DesktopNotifier::Log log)
    : busAddress_(std::move(busAddress)), log_(log ? std::move(log) : LogToStandardError) {
  if (!busAddress_.empty()) connectionName_ = NewConnectionName();
}

NotificationBus::~NotificationBus() {
  if (connection_ && !connectionName_.isEmpty()) {
    QDBusConnection::disconnectFromBus(connectionName_);
  }
}

// Connecting waits for the bus's answer, so it happens on a worker. A connection whose notifier
// went away meanwhile is closed again on the UI thread.
void NotificationBus::Connect(const std::shared_ptr<NotificationBus>& self) {
  std::weak_ptr<NotificationBus> weak = self;
  QString address = ToQString(self->busAddress_);
  QString name = self->connectionName_;
  StartWorker([weak, address, name] {
    QDBusConnection connection = address.isEmpty() ? QDBusConnection::sessionBus()
                                                   : QDBusConnection::connectToBus(address, name);
    QueueForUiThread([weak, connection, name] {
      if (std::shared_ptr<NotificationBus> bus = weak.lock()) {
        bus->Connected(connection);
      } else if (!name.isEmpty()) {
        QDBusConnection::disconnectFromBus(name);
      }
    });
  });
}

void NotificationBus::Connected(QDBusConnection connection) {
  connection_ = connection;
  if (!connection.isConnected()) {
    state_ = State::NoBus;
    LogOnce(QStringLiteral("no session bus, so no desktop notifications (%1)")
                .arg(connection.lastError().message()));
    for (auto& [tag, shown] : shown_) shown.next.reset();
    return;
  }
  state_ = State::Connected;
  // From whichever program owns the service's name at the time.
  connection.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(OnActionInvoked(uint, QString)));
  connection.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(OnNotificationClosed(uint, uint)));
  for (auto& [tag, shown] : shown_) {
    if (!shown.next) continue;
    Notification waiting = std::move(*shown.next);
    shown.next.reset();
    Send(tag, shown, waiting);
  }
}

// While an earlier Notify of the tag waits for its answer, the new one waits too: it replaces
// the earlier one by the id that answer brings, and only the latest waiting one is sent.
void NotificationBus::Notify(Notification notification) {
  if (state_ == State::NoBus) return;
  std::u16string tag = notification.tag;
  Shown& shown = shown_[tag];
  shown.target = notification.target;
  shown.withdrawn = false;
  if (state_ == State::Connecting || shown.answerPending) {
    shown.next = std::move(notification);
    return;
  }
  Send(tag, shown, notification);
}

void NotificationBus::Send(const std::u16string& tag, Shown& shown,
                           const Notification& notification) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry},
                    {QStringLiteral("category"), QStringLiteral("im.received")}};
  call << kAppName << static_cast<uint>(shown.id) << kIconName << ToQString(notification.summary)
       << ToQString(DesktopNotifier::BodyText(notification.message))
       << QStringList{kDefaultAction, QStringLiteral("显示")} << hints << -1;
  auto* watcher = new QDBusPendingCallWatcher(connection_->asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, tag](QDBusPendingCallWatcher* answered) {
            answered->deleteLater();
            Answered(tag, *answered);
          });
  shown.answerPending = true;
}

void NotificationBus::Answered(const std::u16string& tag, QDBusPendingCallWatcher& call) {
  auto found = shown_.find(tag);
  if (found == shown_.end()) return;
  Shown& shown = found->second;
  shown.answerPending = false;
  QDBusPendingReply<uint> reply = call;
  if (reply.isError()) {
    // Most likely no notification service runs; the next message tries again, quietly.
    LogOnce(QStringLiteral("no desktop notifications: %1").arg(reply.error().message()));
    shown.id = 0;
  } else {
    shown.id = reply.value();
  }
  if (shown.withdrawn) {
    shown.withdrawn = false;
    Close(shown.id);
    shown.id = 0;
  }
  if (shown.next) {
    Notification waiting = std::move(*shown.next);
    shown.next.reset();
    Send(tag, shown, waiting);
  }
}

void NotificationBus::Withdraw(const std::u16string& tag) {
  auto found = shown_.find(tag);
  if (found == shown_.end()) return;
  Shown& shown = found->second;
  shown.next.reset();
  if (shown.answerPending) {
    shown.withdrawn = true;
    return;
  }
  Close(shown.id);
  shown.id = 0;
}

void NotificationBus::Close(uint32_t id) {
  if (id == 0 || !connection_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                     QStringLiteral("CloseNotification"));
  call << static_cast<uint>(id);
  connection_->call(call, QDBus::NoBlock);
}

// A click on the notification (the default action) brings its window up; other actions are not
// ours. The desktop takes a clicked notification away (its closing signal follows), so the tag's
// next message is a new notification even when it comes before that signal.
void NotificationBus::OnActionInvoked(uint id, const QString& action) {
  if (action != kDefaultAction) return;
  auto found = FindById(id);
  if (found == shown_.end()) return;
  found->second.id = 0;
  if (Window* window = found->second.target.Get()) window->ShowRestored();
}

// Gone from the desktop: the tag's next notification is a new one.
void NotificationBus::OnNotificationClosed(uint id, uint /*reason*/) {
  auto found = FindById(id);
  if (found != shown_.end()) found->second.id = 0;
}

std::map<std::u16string, NotificationBus::Shown>::iterator NotificationBus::FindById(uint32_t id) {
  if (id == 0) return shown_.end();
  for (auto it = shown_.begin(); it != shown_.end(); ++it) {
    if (it->second.id == id) return it;
  }
  return shown_.end();
}

void NotificationBus::LogOnce(const QString& problem) {
  if (logged_) return;
  logged_ = true;
  log_(problem.toStdString());
}

}  // namespace ui::detail
