#include "chat/ChatAlerts.h"

#include <utility>

#include "chat/CDlgChatBox.h"
#include "platform/settings/Settings.h"
#include "platform/ui/DesktopNotifier.h"

namespace korvana {
namespace {

ChatAlerts* current = nullptr;

// One conversation: the other member and the task, as the chat-window registry files them.
std::u16string ConversationOf(const CDlgChatBox& window) {
  return window.OtherUserId() + u'-' + window.TaskId();
}

}  // namespace

ChatAlerts::ChatAlerts(ui::DesktopNotifier* notifier, std::string settingsFile)
    : notifier_(notifier), settingsFile_(std::move(settingsFile)) {
  current = this;
}

ChatAlerts::~ChatAlerts() {
  if (current == this) current = nullptr;
}

ChatAlerts* ChatAlerts::Current() { return current; }

void ChatAlerts::MessageArrived(CDlgChatBox& window, std::u16string_view content) {
  if (current != nullptr) current->Arrived(window, content);
}

void ChatAlerts::WindowActivated(CDlgChatBox& window) {
  if (current != nullptr) current->Activated(window);
}

void ChatAlerts::OnUnreadChanged(std::function<void(int count)> listener) {
  listener_ = std::move(listener);
}

// The window was asked to come to the front as the message came, but the desktop may refuse it
// or grant it only later: what counts is whether it is active now.
void ChatAlerts::Arrived(CDlgChatBox& window, std::u16string_view content) {
  if (window.IsActive()) return;
  std::u16string conversation = ConversationOf(window);
  if (unread_.insert(conversation).second) UnreadChanged();
  if (notifier_ == nullptr || !NotifyEnabled()) return;
  notifier_->Notify({.tag = std::move(conversation),
                     .summary = window.OtherUserName(),
                     .message = std::u16string(content),
                     .target = window.Ref()});
}

// Read: the notification has nothing more to say.
void ChatAlerts::Activated(CDlgChatBox& window) {
  std::u16string conversation = ConversationOf(window);
  if (notifier_ != nullptr) notifier_->Withdraw(conversation);
  if (unread_.erase(conversation) > 0) UnreadChanged();
}

bool ChatAlerts::NotifyEnabled() const {
  sys::Settings settings = settingsFile_.empty() ? sys::Settings() : sys::Settings(settingsFile_);
  return settings.Bool(kNotifySetting, true);
}

void ChatAlerts::UnreadChanged() {
  if (listener_) listener_(UnreadConversations());
}

}  // namespace korvana
