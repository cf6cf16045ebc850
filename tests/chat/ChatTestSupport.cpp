/*
 * Works the chat tests from two sides: requests built by the api functions go through Perform
 * straight to the service, while a chat window is driven through its own controls. ActAs writes to
 * the one Session of the process, so a test with two members calls it again before the other one
 * acts. The waiting helpers return false when their condition does not come about, and leave it to
 * the test to fail.
 */
#include "tests/chat/ChatTestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>
#include <optional>

#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "session/Session.h"

namespace korvana::test {

using namespace CDlgChatBoxIds;

Member LogIn(const std::string& apiBase, std::u16string_view account) {
  std::string answer;
  int status = Perform(api::LogIn(apiBase, account, u"demo1234"), answer);
  EXPECT_EQ(status, 200);
  std::optional<LoginAnswer> login = ReadLoginAnswer(answer);
  EXPECT_TRUE(login && !login->token.empty());
  // EXPECT notes a failure but runs on, so this return keeps the empty optional from being read;
  // the caller then gets a Member with empty fields.
  if (!login) return {};
  return Member{login->token, login->id, std::u16string(account)};
}

void ActAs(const Member& member) {
  Session::Instance().SetLogin(member.token, member.id, member.account);
}

std::vector<TaskRecord> TasksOf(const std::string& apiBase, std::u16string_view publisher) {
  std::string answer;
  EXPECT_EQ(Perform(api::ListTasks(apiBase, u""), answer), 200);
  std::vector<TaskRecord> tasks;
  // An answer that cannot be read counts as an empty list. value_or returns its own vector, so
  // records can be moved out of it.
  for (TaskRecord& task : ReadTaskList(answer).value_or(std::vector<TaskRecord>{})) {
    if (task.ownerUsername == publisher) tasks.push_back(std::move(task));
  }
  return tasks;
}

std::vector<ChatMessageRecord> TakeMessages(const std::string& apiBase, const Member& member) {
  std::string answer;
  EXPECT_EQ(Perform(api::GetMessages(apiBase, member.token), answer), 200);
  return ReadChatMessageList(answer).value_or(std::vector<ChatMessageRecord>{});
}

std::vector<TaskItemRecord> TodaysItems(const std::string& apiBase, const Member& member) {
  std::string answer;
  EXPECT_EQ(Perform(api::ListTaskItems(apiBase, member.token, 0), answer), 200);
  return ReadTaskItemList(answer).value_or(std::vector<TaskItemRecord>{});
}

CDlgChatBox& OpenChatWindow(std::u16string_view otherUserId, std::u16string_view otherUserName,
                            std::u16string_view taskId) {
  auto* window = &TestScope::Keep<CDlgChatBox>();
  window->SetOtherUser(std::u16string(otherUserId), std::u16string(otherUserName));
  window->SetTaskId(std::u16string(taskId));
  window->CreateModeless(nullptr);
  window->ShowRestored();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window->Widget()));
  return *window;
}

bool WaitForDetails(CDlgChatBox& window) {
  // An empty label ends the wait too, so true does not mean that details were found.
  return WaitFor([&] { return window.Text(kShopLabel) != u"***"; });
}

void TypeAndPressEnter(CDlgChatBox& window, const QString& text) {
  QWidget* input = window.ControlWidget(kInputBox);
  input->setFocus();
  // Chinese text arrives through the input method, not as key presses.
  QInputMethodEvent typed;
  typed.setCommitString(text);
  QApplication::sendEvent(input, &typed);
  QTest::keyClick(input, Qt::Key_Return);
}

bool WaitForSendToEnd(CDlgChatBox& window) {
  // Looks at the button alone: called before a send has begun, it returns at once.
  return WaitFor([&] { return window.IsEnabled(kSendButton); });
}

bool SendAndWait(CDlgChatBox& window, const QString& text) {
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  // Counted before Enter, since the row may appear during the key press. Exactly one more is
  // expected: from 1 row it waits for 2, and a message received meanwhile could make it 3. A
  // failed send also gives true.
  const int before = grid.RowCount();
  TypeAndPressEnter(window, text);
  return WaitFor([&] { return grid.RowCount() == before + 1; }) && WaitForSendToEnd(window);
}

std::vector<std::u16string> RowTexts(CDlgChatBox& window) {
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  std::vector<std::u16string> texts;
  for (int row = 0; row < grid.RowCount(); ++row) texts.push_back(grid.ItemText(row, 0));
  return texts;
}

bool LooksLikeTimestamp(std::u16string_view text) {
  // The length is tested first, which keeps the indexes in range. Digits are not checked:
  // "abcd-ef-gh ij:kl:mn" passes.
  return text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' &&
         text[13] == u':' && text[16] == u':';
}

}  // namespace korvana::test
