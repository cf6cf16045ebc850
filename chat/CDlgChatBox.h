#pragma once

#include <string>
#include <string_view>

#include "chat/ChatHistory.h"
#include "chat/ConversationHistory.h"
#include "platform/ui/Window.h"
#include "platform/ui/grid/GridTypes.h"
#include "session/Messages.h"

namespace korvana {

// The conversation between the logged-in member and one other member about one task: the
// earlier messages that the member's history kept, then those sent and received in this run; the
// task's requirement, the other member's QQ number, shop and account, and the button that adds
// the task to the own task management. A top-level window with its own taskbar entry; closing it
// only hides it.
//
// Its workers (the details at creation, one per send, one per click on "加入我的任务") reach the
// window through its handle, so the window may go while they run.
class CDlgChatBox : public ui::Window {
 public:
  // Sent by a send worker whose message the service did not take; wParam: the message's number
  // among the rows added since the window opened.
  static constexpr unsigned kSendFailedMessage = kUserMessageBase + 150;
  // Posted by the worker of "加入我的任务"; lParam: the HTTP status (0: none).
  static constexpr unsigned kAddAnsweredMessage = kUserMessageBase + 151;
  // Sent by the history's worker with the conversation's earlier messages.
  static constexpr unsigned kHistoryLoadedMessage = kUserMessageBase + 160;
  // What a message the service did not take shows after its text, in grey.
  static constexpr std::u16string_view kNotSentMark = u"（发送失败）";
  static constexpr ui::GridColor kNotSentColor{128, 128, 128};

  CDlgChatBox();

  // The window's key and the name in its title; before the window is created.
  void SetOtherUser(std::u16string userId, std::u16string userName);
  void SetTaskId(std::u16string taskId);
  const std::u16string& OtherUserId() const { return otherUserId_; }
  const std::u16string& OtherUserName() const { return otherUserName_; }
  const std::u16string& TaskId() const { return taskId_; }

  // A message from the other member, in the grid's default alignment, with the creation time as
  // the service gives it; the conversation then scrolls to its end.
  void AppendReceived(std::u16string_view createTime, std::u16string_view content);

 protected:
  void OnInitDialog() override;
  void OnPaint(ui::Painter& painter) override;
  bool PreTranslate(const ui::InputMessage& message) override;
  void OnActivate() override;
  // Enter never closes the window: the input box may hold a message being written.
  void OnOk() override {}

 private:
  // Filled by the detail worker and handed over with the UM_DETAILS_READY it sends.
  struct Details {
    std::u16string requirement;
    std::u16string qq;
    std::u16string shopUrl;
    std::u16string account;
  };

  // What a send worker works on: copies taken when the click was handled.
  struct Outgoing {
    std::string token;
    std::u16string text;
    std::u16string receiverId;
    std::u16string taskId;
    int row = -1;
  };

  void SetUpGrid();
  void SetUpTitle();
  // Returns the row's number among the rows added since the window opened (ConversationHistory).
  int AppendMessage(std::u16string_view time, std::u16string_view content, ui::GridAlign align);
  ui::LResult OnHistoryLoaded(const std::vector<ChatHistory::Message>& earlier);

  static void LoadDetails(const ui::WindowRef& window, const std::u16string& taskId,
                          const std::u16string& otherUserId);
  ui::LResult OnDetailsReady(const Details& details);
  ui::LResult OnScrollToEnd();

  void OnSendClicked();
  static void SendMessage(const ui::WindowRef& window, const Outgoing& message);
  ui::LResult OnSendFailed(int newRow);

  void OnAddClicked();
  ui::LResult OnAddAnswered(int status);

  std::u16string otherUserId_;
  std::u16string otherUserName_;
  std::u16string taskId_;
  std::u16string messageText_;
  std::u16string sendTime_;
  bool adding_ = false;  // UI thread only: an add is waiting for its answer
  ConversationHistory history_;
};

}  // namespace korvana
