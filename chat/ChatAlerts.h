#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace ui {
class DesktopNotifier;
}

namespace korvana {

class CDlgChatBox;

// What the desktop is told about the conversations: a message that arrives while its chat
// window is not the active window makes the conversation unread until that window becomes
// active, and raises a desktop notification (setting chat/notify, on by default) that replaces
// the conversation's earlier one and brings the window up when clicked.
//
// The program has at most one at a time, which the chat windows find as Current(); without one
// they tell nobody. User-interface thread only.
class ChatAlerts {
 public:
  static constexpr std::string_view kNotifySetting = "chat/notify";

  // notifier: null where the program shows no desktop notifications. settingsFile: the settings
  // file that holds chat/notify, read at each message so that a change counts at once; empty:
  // the program's own.
  explicit ChatAlerts(ui::DesktopNotifier* notifier, std::string settingsFile = {});
  ~ChatAlerts();
  ChatAlerts(const ChatAlerts&) = delete;
  ChatAlerts& operator=(const ChatAlerts&) = delete;

  static ChatAlerts* Current();

  // What the chat windows report, to Current() if there is one: a message from the other member
  // has been added to `window`; `window` has just become the active window.
  static void MessageArrived(CDlgChatBox& window, std::u16string_view content);
  static void WindowActivated(CDlgChatBox& window);

  int UnreadConversations() const { return static_cast<int>(unread_.size()); }
  // Called with the new number whenever it changes.
  void OnUnreadChanged(std::function<void(int count)> listener);

 private:
  void Arrived(CDlgChatBox& window, std::u16string_view content);
  void Activated(CDlgChatBox& window);
  bool NotifyEnabled() const;
  void UnreadChanged();

  ui::DesktopNotifier* notifier_;
  std::string settingsFile_;
  std::set<std::u16string, std::less<>> unread_;  // by conversation (other member and task)
  std::function<void(int)> listener_;
};

}  // namespace korvana
