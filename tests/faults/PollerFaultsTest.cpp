// The background requests under every fault: the online count, the presence report and the
// chat messages. They never say anything; they must not show what a failed answer held, and
// must go on with their next cycle.

#include <QTest>
#include <algorithm>
#include <chrono>

#include "app/MessagePoller.h"
#include "app/OnlinePoller.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgChatBoxTemplate.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tests/faults/ServerFaultMatrix.h"

namespace korvana::test {
namespace {

using namespace std::chrono_literals;

constexpr std::u16string_view kCaption = u"Korvana  -  正在获取相关信息 ...";
// Cycles of the pollers in these tests.
constexpr auto kQuickPeriod = 50ms;
// Long enough for several quick cycles, where nothing may show.
constexpr int kSeveralCyclesMs = 500;

std::u16string Title(std::u16string_view count, std::u16string_view account) {
  return u"Korvana - 在线 " + std::u16string(count) + u" 人，当前登录帐号: " +
         std::u16string(account);
}

// The count a title shows for the stored answer the fault left: only the root of a 200 counts,
// and a root that holds letters is shown as it is.
std::u16string CountShownAfter(ServerFault fault) {
  switch (ArrivalOf(fault)) {
    case Arrival::OkWithStrayText:
      return u"5";
    case Arrival::UnreadableOk:
      return fault == ServerFault::NotXml ? u"ErrorBad gateway" : u"";
    case Arrival::Nothing:
    case Arrival::ErrorStatus:
      break;
  }
  return u"";
}

// The title after the first cycle met the fault: rebuilt after any 200, else still the caption.
std::u16string TitleAfterFirstCycle(ServerFault fault) {
  return IsOk(fault) ? Title(CountShownAfter(fault), u"未登录") : std::u16string(kCaption);
}

TEST_P(ServerFaultMatrix, GetOnlineCount) {
  OnlinePoller::SetPeriodForTests(kQuickPeriod);
  if (Fault() == ServerFault::Refused) {
    CKorvanaDlg& main = OpenMainWindow(/*pollerRefused=*/true);
    QTest::qWait(kSeveralCyclesMs);
    EXPECT_EQ(main.Title(), kCaption);
    // A login rebuilds the title from what the poller stored: nothing, so no count.
    ASSERT_TRUE(LogInThroughWindow(main));
    ASSERT_TRUE(WaitForEnd([&] { return main.Title() != kCaption; }));
    EXPECT_EQ(main.Title(), Title(u"", kAccount));
    EXPECT_TRUE(boxes_.empty());
    return;
  }
  // The first cycle meets the fault; the second hangs, however slow the machine, until a login
  // has rebuilt the title from what the first one stored; the third gets the good count.
  ArmFault(requests::kGetOnlineCount);
  server_.EnqueueFor(requests::kGetOnlineCount.route, ScriptedReply::Trickle());
  CKorvanaDlg& main = OpenMainWindow();
  ASSERT_TRUE(WaitForReceived(requests::kGetOnlineCount, 2));
  EXPECT_EQ(main.Title(), TitleAfterFirstCycle(Fault()));

  ASSERT_TRUE(LogInThroughWindow(main));
  ASSERT_TRUE(WaitForEnd([&] { return main.Title().ends_with(kAccount); }));
  EXPECT_EQ(main.Title(), Title(CountShownAfter(Fault()), kAccount));

  server_.EndTrickles();
  ASSERT_TRUE(WaitForEnd([&] { return main.Title() == Title(u"5", kAccount); }))
      << "the poller did not go on";
  EXPECT_TRUE(boxes_.empty());
}

TEST_P(ServerFaultMatrix, UpdateUser) {
  OnlinePoller::SetPeriodForTests(kQuickPeriod);
  if (Fault() == ServerFault::Refused) {
    CKorvanaDlg& main = OpenMainWindow(/*pollerRefused=*/true);
    ActAsLoggedIn();
    QTest::qWait(kSeveralCyclesMs);
    EXPECT_EQ(main.Title(), kCaption);
    EXPECT_EQ(Session::Instance().Token(), kToken);
    EXPECT_TRUE(boxes_.empty());
    return;
  }
  ArmFault(requests::kUpdateUser);
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  // The presence report comes first in a cycle; whatever it met, the count of the same cycle
  // follows, and the next cycle reports again.
  ASSERT_TRUE(WaitForReceived(requests::kUpdateUser, 2));
  std::vector<std::string> targets = Targets();
  auto presence = std::find_if(targets.begin(), targets.end(), [](const std::string& target) {
    return target.starts_with(requests::kUpdateUser.route.targetPrefix);
  });
  ASSERT_NE(presence, targets.end());
  EXPECT_EQ(*presence, std::string("/user/update?token=") + kToken);
  ASSERT_NE(presence + 1, targets.end());
  EXPECT_TRUE((presence + 1)->starts_with("/user/online"));
  EXPECT_TRUE(WaitForEnd([&] { return main.Title() == Title(u"5", kAccount); }));
  EXPECT_EQ(Session::Instance().Token(), kToken);
  EXPECT_TRUE(boxes_.empty());
}

const std::string kOneMessage =
    "<Messages><Message><Content>在吗？</Content><View_SenderId>8</View_SenderId>"
    "<View_SenderUsername>13912345678</View_SenderUsername><View_TaskId>31</View_TaskId>"
    "<View_CreateTime>2024-05-01 10:00:00</View_CreateTime></Message></Messages>";

TEST_P(ServerFaultMatrix, GetMessages) {
  MessagePoller::SetPeriodForTests(kQuickPeriod);
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  ChatWindowRegistry& windows = main.Room().ChatWindows();
  // The poll that meets the fault would have carried a message; the next one carries it again.
  const ServiceRequest withMessage{requests::kGetMessages.route, kOneMessage};
  ArmFault(withMessage);
  if (Fault() != ServerFault::Refused) {
    server_.EnqueueFor(withMessage.route, ScriptedReply::Status(200, kOneMessage));
  }
  main.Send(UM_START_MESSAGE_POLL);  // as the login worker does; the poller has its address now
  Heal();

  if (Fault() == ServerFault::Refused) {
    QTest::qWait(kSeveralCyclesMs);
    EXPECT_EQ(windows.Size(), 0u);
    EXPECT_TRUE(boxes_.empty());
    return;
  }
  ASSERT_TRUE(WaitForEnd([&] { return windows.Find(u"8-31") != nullptr; }));
  // Polls after the message: nothing more may come of the fault.
  ASSERT_TRUE(WaitForReceived(requests::kGetMessages, 5));
  CDlgChatBox& window = *windows.Find(u"8-31");
  ui::ReportGrid& grid = window.Grid(CDlgChatBoxIds::kMessageGrid);
  // Text between the records is no message; the records around it are.
  const int lines = Arrives() == Arrival::OkWithStrayText ? 2 : 1;
  ASSERT_EQ(grid.RowCount(), lines);
  for (int row = 0; row < lines; ++row) {
    EXPECT_EQ(grid.ItemText(row, 0), u"2024-05-01 10:00:00\n在吗？");
  }
  EXPECT_EQ(windows.Size(), 1u);
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace korvana::test
