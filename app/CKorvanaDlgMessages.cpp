#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CKorvanaDlg.h"
#include "app/MessagePoller.h"
#include "chat/CDlgChatBox.h"
#include "net/AnswerReaders.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {
namespace {

// The answer as far as its first zero byte.
std::string_view UpToFirstZero(const std::string& answer) {
  return std::string_view(answer).substr(0, answer.find('\0'));
}

}  // namespace

// The login succeeds at most once per run, so the poller starts at most once, with that
// login's token.
void CKorvanaDlg::RegisterMessages() {
  OnMessage(UM_START_MESSAGE_POLL, [this](ui::WParam, ui::LParam) { return OnStartMessagePoll(); });
  OnPayloadMessage<std::string>(UM_ANSWER_READY,
                                [this](std::string& answer) { return OnMessagesReady(answer); });
}

ui::LResult CKorvanaDlg::OnStartMessagePoll() {
  if (messagePollStarted_) return 0;
  messagePollStarted_ = true;
  MessagePoller::Start(Ref(), Settings().apiBaseUrl, Session::Instance().Token());
  return 0;
}

// An answer that is no XML shows nothing.
ui::LResult CKorvanaDlg::OnMessagesReady(const std::string& answer) {
  std::optional<std::vector<ChatMessageRecord>> messages =
      ReadChatMessageList(UpToFirstZero(answer));
  if (!messages) return 0;
  for (const ChatMessageRecord& message : *messages) ShowIncomingMessage(message);
  return 0;
}

// A record without a sender or a task cannot be filed under a window: the text between two
// message elements comes out like that, and would otherwise open a window keyed "-".
void CKorvanaDlg::ShowIncomingMessage(const ChatMessageRecord& message) {
  if (message.senderId.empty() || message.taskId.empty()) return;
  CDlgChatBox& window =
      room_.ChatWindows().Open(message.senderId, message.senderUsername, message.taskId);
  window.AppendReceived(message.createTime, message.content);
}

}  // namespace korvana
