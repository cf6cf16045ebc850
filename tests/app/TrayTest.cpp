// Korvana in the tray: the unread count in its tooltip, and the main window from its click and
// menu.

#include "app/AppTray.h"

#include <QTimer>
#include <QWidget>
#include <string>

#include "app/CKorvanaDlg.h"
#include "chat/CDlgChatBox.h"
#include "chat/ChatAlerts.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/grid/ReportGrid.h"
#include "res/CDlgRoomTemplate.h"
#include "tests/fixtures/WindowTestSupport.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kTime = u"2026-01-01 10:00:00";

class Tray : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InProcessService& service = KeptService(DemoService());
    UseService(service.ApiUrl(), service.UpdateUrl());
    main_ = &TestScope::Keep<CKorvanaDlg>();
    ui::Application::SetMainWindow(main_);
  }

  // Shown as the chat-window registry shows it, kept until the test ends.
  static CDlgChatBox& Chat(std::u16string_view userId, std::u16string_view taskId) {
    auto& window = TestScope::Keep<CDlgChatBox>();
    window.SetOtherUser(std::u16string(userId), u"对方" + std::u16string(userId));
    window.SetTaskId(std::u16string(taskId));
    window.CreateModeless(nullptr);
    window.ShowRestored();
    return window;
  }

  CKorvanaDlg* main_ = nullptr;
};

// Unread from a message's arrival until the conversation's window is active; several messages
// of one conversation count once.
TEST_F(Tray, TheTooltipCountsUnreadConversations) {
  ChatAlerts alerts(nullptr);
  AppTray tray(*main_, alerts);
  EXPECT_EQ(tray.Icon().ToolTip(), u"Korvana");
  EXPECT_EQ(tray.Icon().IsShown(), ui::TrayIcon::Available());  // no tray: nothing shown

  CDlgChatBox& first = Chat(u"2", u"7");
  CDlgChatBox& second = Chat(u"3", u"8");
  CDlgChatBox& reading = Chat(u"4", u"9");
  ASSERT_TRUE(WaitFor([&] { return reading.IsActive(); }));

  first.AppendReceived(kTime, u"一");
  first.AppendReceived(kTime, u"二");
  EXPECT_EQ(tray.Icon().ToolTip(), u"Korvana - 1 个会话有未读消息");
  second.AppendReceived(kTime, u"三");
  reading.AppendReceived(kTime, u"四");
  EXPECT_EQ(tray.Icon().ToolTip(), u"Korvana - 2 个会话有未读消息");

  first.BringToFront();
  ASSERT_TRUE(WaitFor([&] { return first.IsActive(); }));
  EXPECT_EQ(tray.Icon().ToolTip(), u"Korvana - 1 个会话有未读消息");
  second.BringToFront();
  ASSERT_TRUE(WaitFor([&] { return second.IsActive(); }));
  EXPECT_EQ(tray.Icon().ToolTip(), u"Korvana");
}

// While the main window runs: a click on the icon brings it back from the task bar, and "退出"
// ends its run as the close box does, which ends the program.
TEST_F(Tray, AClickShowsTheMainWindowAndQuitEndsIt) {
  ChatAlerts alerts(nullptr);
  AppTray tray(*main_, alerts);
  bool restored = false;
  // Without the tray's doing, the run would never end: it ends by itself after a while then,
  // with another code.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [&] { main_->EndDialog(ui::kOk); });
  giveUp.start(15000);
  When([&] { return main_->IsActive(); },
       [&] {
         main_->Widget()->showMinimized();
         tray.Icon().Click();
         When([&] { return main_->IsActive(); },
              [&] {
                restored = true;
                tray.Icon().Choose(AppTray::kQuit);
              });
       });
  EXPECT_EQ(main_->RunModal(), ui::kCancel);
  EXPECT_TRUE(restored);
  // The hall's first load must not run on into the next test.
  ASSERT_TRUE(WaitFor([&] { return main_->Room().Grid(CDlgRoomIds::kGrid).RowCount() > 0; }));
  ASSERT_TRUE(WaitFor([&] { return !main_->Loading().IsVisible(); }));
}

}  // namespace
}  // namespace korvana::test
