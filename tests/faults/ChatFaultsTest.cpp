// The chat window's requests under every fault: the task's requirement and the other member's
// details when it opens, a message sent, and the task added to the member's own management.

#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "tests/faults/ServerFaultMatrix.h"

namespace korvana::test {
namespace {

using namespace CDlgChatBoxIds;
using Texts = std::vector<std::u16string>;

constexpr std::u16string_view kSendFailed = u"发送失败，请重新发送。";
constexpr std::u16string_view kAdded = u"已经添加到任务管理，请在\"我的任务\"中查看。";
constexpr std::u16string_view kAddFailed = u"添加到任务管理出现错误，请重新添加";

// What the details show: requirement, QQ number, account, shop.
Texts Details(CDlgChatBox& window) {
  return {window.Text(kRequirementField), window.Text(kQqLabel), window.Text(kAccountLabel),
          window.Text(kShopLabel)};
}

const std::u16string kRequirement = u"note 31";
const Texts kMember = {u"20002002", u"13912345678", u"https://other.example.org"};

// The labels hold placeholders until the details have come, or failed to.
bool WaitForDetails(CDlgChatBox& window) {
  return WaitForEnd([&] { return window.Text(kShopLabel) != u"***"; });
}

Texts Concat(std::u16string requirement, const Texts& member) {
  Texts texts{std::move(requirement)};
  texts.insert(texts.end(), member.begin(), member.end());
  return texts;
}

}  // namespace

TEST_P(ServerFaultMatrix, GetTask) {
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  ChatWindowRegistry& windows = main.Room().ChatWindows();
  ArmFault(requests::kGetTask);
  CDlgChatBox& window = windows.Open(u"8", u"13912345678", u"31");
  ASSERT_TRUE(WaitForDetails(window));

  // Only the fields of the failed request are empty; a refusal meets both requests.
  const bool taskCame = Arrives() == Arrival::OkWithStrayText;
  const bool memberCame = Fault() != ServerFault::Refused;
  EXPECT_EQ(Details(window),
            Concat(taskCame ? kRequirement : u"", memberCame ? kMember : Texts(3)));
  EXPECT_TRUE(boxes_.empty());

  // The next window's details come as usual.
  Heal();
  CDlgChatBox& next = windows.Open(u"9", u"18688886666", u"32");
  ASSERT_TRUE(WaitForDetails(next));
  EXPECT_EQ(Details(next), Concat(kRequirement, kMember));
}

TEST_P(ServerFaultMatrix, GetUser) {
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  ChatWindowRegistry& windows = main.Room().ChatWindows();
  ArmFault(requests::kGetUser);
  CDlgChatBox& window = windows.Open(u"8", u"13912345678", u"31");
  ASSERT_TRUE(WaitForDetails(window));

  const bool taskCame = Fault() != ServerFault::Refused;
  const bool memberCame = Arrives() == Arrival::OkWithStrayText;
  EXPECT_EQ(Details(window),
            Concat(taskCame ? kRequirement : u"", memberCame ? kMember : Texts(3)));
  EXPECT_TRUE(boxes_.empty());

  Heal();
  CDlgChatBox& next = windows.Open(u"9", u"18688886666", u"32");
  ASSERT_TRUE(WaitForDetails(next));
  EXPECT_EQ(Details(next), Concat(kRequirement, kMember));
}

TEST_P(ServerFaultMatrix, SendChat) {
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  CDlgChatBox& window = main.Room().ChatWindows().Open(u"8", u"13912345678", u"31");
  ASSERT_TRUE(WaitForDetails(window));
  ui::ReportGrid& grid = window.Grid(kMessageGrid);
  auto send = [&](std::u16string_view text) {
    window.SetText(kInputBox, text);
    window.Click(kSendButton);
    return WaitForEnd([&] { return window.IsEnabled(kSendButton); });
  };
  ArmFault(requests::kSendChat);
  ASSERT_TRUE(send(u"在吗？"));

  ASSERT_EQ(grid.RowCount(), 1);
  const std::u16string line = grid.ItemText(0, 0);
  if (IsOk(Fault())) {
    // The answer to a message is not read: any 200 is a message taken.
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(line.ends_with(u"\n在吗？")) << testing::PrintToString(line);
  } else {
    // The message stays in the conversation, marked as not sent, so the member can send it again.
    EXPECT_EQ(BoxTexts(), Texts{std::u16string(kSendFailed)});
    EXPECT_TRUE(line.ends_with(u"\n在吗？（发送失败）")) << testing::PrintToString(line);
    EXPECT_EQ(grid.Item(0, 0)->textColor, CDlgChatBox::kNotSentColor);
  }

  Heal();
  const std::size_t shown = boxes_.size();
  ASSERT_TRUE(send(u"在吗？"));
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_TRUE(grid.ItemText(1, 0).ends_with(u"\n在吗？"));
  EXPECT_EQ(server_.Requests().back().body, "Content=在吗？&Receiver=8&RelateTask=31");
  EXPECT_EQ(boxes_.size(), shown);
}

// The request runs on a worker: each click has ended once its box was answered.
TEST_P(ServerFaultMatrix, AddTaskItem) {
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  CDlgChatBox& window = main.Room().ChatWindows().Open(u"8", u"13912345678", u"31");
  ASSERT_TRUE(WaitForDetails(window));
  ArmFault(requests::kAddTaskItem);
  window.Click(kAddButton);
  EXPECT_FALSE(window.IsEnabled(kAddButton));  // while the request runs
  ASSERT_TRUE(WaitForEnd([&] { return !boxes_.empty(); }));

  if (IsOk(Fault())) {
    // The answer is not read: any 200 is the task added, and there is nothing more to add.
    EXPECT_EQ(BoxTexts(), Texts{std::u16string(kAdded)});
    EXPECT_FALSE(window.IsEnabled(kAddButton));
    return;
  }
  EXPECT_EQ(BoxTexts(), Texts{std::u16string(kAddFailed)});
  EXPECT_TRUE(window.IsEnabled(kAddButton));

  Heal();
  window.Click(kAddButton);
  ASSERT_TRUE(WaitForEnd([&] { return boxes_.size() == 2; }));
  EXPECT_EQ(BoxTexts(), (Texts{std::u16string(kAddFailed), std::u16string(kAdded)}));
  EXPECT_FALSE(window.IsEnabled(kAddButton));
  EXPECT_EQ(server_.Requests().back().target,
            std::string("/task-item?token=") + kToken + "&pid=31");
  EXPECT_EQ(server_.Requests().back().body, "");
}

}  // namespace korvana::test
