#include "chat/CDlgChatBox.h"

#include <ctime>
#include <optional>
#include <utility>

#include "chat/ChatAlerts.h"
#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Worker.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "session/AppSettings.h"
#include "session/Session.h"

namespace korvana {

using namespace CDlgChatBoxIds;
namespace {

// The 2-pixel line between the conversation and the details, in client pixels.
constexpr int kSeparatorLeft = 525;
constexpr int kSeparatorWidth = 2;

// "正在和用户 %s 对任务 %s 沟通中 - 聊天窗口"
std::u16string FormatTitle(std::u16string_view userName, std::u16string_view taskId) {
  std::u16string title = u"正在和用户 ";
  title += userName;
  title += u" 对任务 ";
  title += taskId;
  title += u" 沟通中 - 聊天窗口";
  return title;
}

// "%s\n%s": the time above the message.
std::u16string FormatMessage(std::u16string_view time, std::u16string_view content) {
  std::u16string text(time);
  text += u'\n';
  text += content;
  return text;
}

// The requirement edit needs "\r\n" line ends; the service may send bare "\n" as well.
std::u16string WithCrLfLineEnds(std::u16string text) {
  ReplaceText(text, u"\n", u"\r\n");
  ReplaceText(text, u"\r\r", u"\r");
  return text;
}

}  // namespace

CDlgChatBox::CDlgChatBox() : ui::Window(kCDlgChatBoxTemplate) {
  OnCommand(kSendButton, [this] { OnSendClicked(); });
  OnCommand(kAddButton, [this] { OnAddClicked(); });
  OnMessage(UM_SCROLL_TO_END, [this](ui::WParam, ui::LParam) { return OnScrollToEnd(); });
  OnPayloadMessage<Details>(UM_DETAILS_READY,
                            [this](Details& details) { return OnDetailsReady(details); });
  OnMessage(kSendFailedMessage,
            [this](ui::WParam row, ui::LParam) { return OnSendFailed(static_cast<int>(row)); });
  OnMessage(kAddAnsweredMessage, [this](ui::WParam, ui::LParam status) {
    return OnAddAnswered(static_cast<int>(status));
  });
  OnPayloadMessage<std::vector<ChatHistory::Message>>(
      kHistoryLoadedMessage,
      [this](std::vector<ChatHistory::Message>& earlier) { return OnHistoryLoaded(earlier); });
}

void CDlgChatBox::SetOtherUser(std::u16string userId, std::u16string userName) {
  otherUserId_ = std::move(userId);
  otherUserName_ = std::move(userName);
}

void CDlgChatBox::SetTaskId(std::u16string taskId) { taskId_ = std::move(taskId); }

void CDlgChatBox::OnInitDialog() {
  SetUpGrid();
  SetUpTitle();
  ui::StartWorker([window = Ref(), taskId = taskId_, otherUserId = otherUserId_] {
    LoadDetails(window, taskId, otherUserId);
  });
  history_.Start(otherUserId_, taskId_,
                 [window = Ref()](std::vector<ChatHistory::Message> earlier) {
                   if (!earlier.empty()) window.SendWith(kHistoryLoadedMessage, std::move(earlier));
                 });
}

// One column filling the grid, no header (so no sorting): rows stay in the order they came.
void CDlgChatBox::SetUpGrid() {
  ui::ReportGrid& grid = Grid(kMessageGrid);
  grid.SetNoItemsText(u"没有聊天记录");
  grid.ShowHeader(false);
  grid.SetFixedRowHeight(false);
  grid.SetGridLines(ui::GridLines::Dashed);
  grid.AddColumn({.caption = u"", .width = 0});
  // A message that arrives is read out, and every row says whose it is: the member's own are the
  // ones on the right.
  grid.SetAnnounceNewRows(true);
  grid.SetSpokenText([this](int row, int item) {
    ui::ReportGrid& messages = Grid(kMessageGrid);
    std::optional<ui::GridItem> shown = messages.Item(row, item);
    if (!shown || shown->align == ui::GridAlign::Center) return std::u16string();
    std::u16string whose = shown->align == ui::GridAlign::Right ? u"我" : otherUserName_;
    return whose + u"：" + shown->text;
  });
}

void CDlgChatBox::SetUpTitle() { SetTitle(FormatTitle(otherUserName_, taskId_)); }

void CDlgChatBox::OnPaint(ui::Painter& painter) {
  painter.FillRect({kSeparatorLeft, 0, kSeparatorWidth, ClientRect().height}, 207, 207, 207);
}

// Enter in the input box sends instead of starting a new line; a click on a disabled send
// button (a send still running) does nothing.
bool CDlgChatBox::PreTranslate(const ui::InputMessage& message) {
  bool enterInInput = message.kind == ui::InputKind::KeyDown && message.key == ui::Key::Enter &&
                      message.target == this && message.controlId == kInputBox;
  if (enterInInput) PostClick(kSendButton);
  return enterInInput;
}

void CDlgChatBox::AppendReceived(std::u16string_view createTime, std::u16string_view content) {
  AppendMessage(createTime, content, ui::GridAlign::Left);
  Post(UM_SCROLL_TO_END);
  ChatAlerts::MessageArrived(*this, content);
}

void CDlgChatBox::OnActivate() { ChatAlerts::WindowActivated(*this); }

// The grid is never rebuilt: the new record becomes one new row at the end.
int CDlgChatBox::AppendMessage(std::u16string_view time, std::u16string_view content,
                               ui::GridAlign align) {
  ui::ReportGrid& grid = Grid(kMessageGrid);
  grid.AddRecord({ui::GridItem::Text(FormatMessage(time, content), align)});
  grid.Populate();
  return history_.Shown(align == ui::GridAlign::Right, time, content);
}

// Earlier messages look as they did when they were new; they go in above this run's rows.
ui::LResult CDlgChatBox::OnHistoryLoaded(const std::vector<ChatHistory::Message>& earlier) {
  std::vector<ui::GridRecord> rows;
  rows.reserve(earlier.size());
  for (const ChatHistory::Message& message : earlier) {
    std::u16string text = FormatMessage(message.time, message.content);
    if (message.failed) text += kNotSentMark;
    ui::GridItem item = ui::GridItem::Text(
        std::move(text), message.own ? ui::GridAlign::Right : ui::GridAlign::Left);
    if (message.failed) item.textColor = kNotSentColor;
    rows.push_back({std::move(item)});
  }
  history_.Restore(Grid(kMessageGrid), std::move(rows));
  Post(UM_SCROLL_TO_END);
  return 0;
}

ui::LResult CDlgChatBox::OnScrollToEnd() {
  Grid(kMessageGrid).ScrollToEnd();
  return 0;
}

// The detail worker. A field whose request failed, or whose answer was no XML, stays empty; the
// window is told in every case.
void CDlgChatBox::LoadDetails(const ui::WindowRef& window, const std::u16string& taskId,
                              const std::u16string& otherUserId) {
  const std::string apiBase = Settings().apiBaseUrl;
  Details details;
  std::string answer;
  if (Perform(api::GetTask(apiBase, taskId), answer) == 200) {
    if (std::optional<TaskRecord> task = ReadTask(answer)) details.requirement = task->note;
  }
  if (Perform(api::GetUser(apiBase, otherUserId), answer) == 200) {
    if (std::optional<MemberRecord> member = ReadMember(answer)) {
      details.qq = member->qqAccount;
      details.account = member->username;
      details.shopUrl = member->shopUrl;
    }
  }
  window.SendWith(UM_DETAILS_READY, std::move(details));
}

// The QQ group label keeps its placeholder: nothing fills it.
ui::LResult CDlgChatBox::OnDetailsReady(const Details& details) {
  SetText(kRequirementField, WithCrLfLineEnds(details.requirement));
  SetText(kQqLabel, details.qq);
  SetText(kAccountLabel, details.account);
  SetText(kShopLabel, details.shopUrl);
  return 0;
}

// The row shows at once; the service hears of it on a worker. The button is disabled here, not
// on the worker, so that a second Enter right after the first cannot start a second send.
void CDlgChatBox::OnSendClicked() {
  messageText_ = Text(kInputBox);
  if (messageText_.empty()) return;
  sendTime_ = FormatTimestamp(std::time(nullptr));
  int row = AppendMessage(sendTime_, messageText_, ui::GridAlign::Right);
  Focus(kInputBox);
  SetText(kInputBox, u"");
  Post(UM_SCROLL_TO_END);
  Enable(kSendButton, false);
  Outgoing message{Session::Instance().Token(), messageText_, otherUserId_, taskId_, row};
  ui::StartWorker([window = Ref(), message = std::move(message)] { SendMessage(window, message); });
}

// The send worker. A failure is told only while the conversation it concerns is still there.
void CDlgChatBox::SendMessage(const ui::WindowRef& window, const Outgoing& message) {
  std::string unused;
  int status = Perform(api::SendChat(Settings().apiBaseUrl, message.token, message.text,
                                     message.receiverId, message.taskId),
                       unused);
  if (status != 200 && window.Send(kSendFailedMessage, static_cast<ui::WParam>(message.row))) {
    ui::ShowMessageBox(u"发送失败，请重新发送。");
  }
  window.Enable(kSendButton, true);
}

// The message stays in the conversation, marked, so that it does not pass for delivered.
ui::LResult CDlgChatBox::OnSendFailed(int newRow) {
  history_.MarkFailed(newRow);
  const int row = history_.GridRow(newRow);
  ui::ReportGrid& grid = Grid(kMessageGrid);
  grid.SetItemText(row, 0, grid.ItemText(row, 0) + std::u16string(kNotSentMark));
  grid.SetItemTextColor(row, 0, kNotSentColor);
  return 0;
}

// The request runs on a worker and its answer comes back as kAddAnsweredMessage. The button is
// disabled here, so that a second click cannot add the task twice; a click that Command or a
// queued click still delivers while the request runs is ignored.
void CDlgChatBox::OnAddClicked() {
  if (adding_) return;
  adding_ = true;
  Enable(kAddButton, false);
  ui::StartWorker(
      [window = Ref(),
       addTask = api::AddTaskItem(Settings().apiBaseUrl, Session::Instance().Token(), taskId_)] {
        std::string unused;  // the service's answer to a POST is not read
        int status = Perform(addTask, unused);
        window.Post(kAddAnsweredMessage, 0, status);
      });
}

// After a success there is nothing more to add: the button stays disabled, and clicks ignored,
// for the life of the window.
ui::LResult CDlgChatBox::OnAddAnswered(int status) {
  if (status == 200) {
    ui::ShowMessageBox(u"已经添加到任务管理，请在\"我的任务\"中查看。");
    return 0;
  }
  ui::ShowMessageBox(u"添加到任务管理出现错误，请重新添加");
  Enable(kAddButton, true);
  adding_ = false;
  return 0;
}

}  // namespace korvana
