#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/WindowRef.h"

namespace ui {

namespace detail {
class NotificationBus;
}

// One desktop notification. Notifications with the same tag replace each other: the desktop
// shows at most one per tag.
struct Notification {
  std::u16string tag;
  std::u16string summary;  // plain text
  std::u16string message;  // plain text; the notification shows DesktopNotifier::BodyText of it
  WindowRef target;        // brought to the front when the member clicks the notification
};

// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). UI thread only.
//
// It never waits on the bus: the connection is made on a worker and every call is answered
// asynchronously; notifications given meanwhile are sent once the connection is there. Where
// there is no session bus, or no notification service on it, nothing is shown, and only the first
// such failure is logged. It only ever connects to a bus that exists (the program keeps the bus
// library from starting one of its own, sys::KeepSessionBusFromAutolaunch).
class DesktopNotifier {
 public:
  // Where the one line about a missing bus or service goes; by default standard error.
  using Log = std::function<void(const std::string& line)>;
  static constexpr int kBodyCharacters = 80;

  // busAddress empty: the session's bus. Otherwise that bus alone (a test's private one).
  explicit DesktopNotifier(std::string busAddress = {}, Log log = {});
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Shows the notification, in place of the one its tag has on the desktop.
  void Notify(Notification notification);
  // Takes the tag's notification off the desktop, if it shows one.
  void Withdraw(std::u16string_view tag);

  // The message's first line that is not empty, cut to kBodyCharacters characters (as the
  // member counts them: a letter with its accents is one), with the characters that a
  // notification service reads as markup escaped.
  static std::u16string BodyText(std::u16string_view message);

 private:
  std::shared_ptr<detail::NotificationBus> bus_;
};

}  // namespace ui
