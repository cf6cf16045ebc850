// What the desktop hears of incoming messages: unread conversations and notifications, against
// a notification service of the test's own on a private session bus.

#include "chat/ChatAlerts.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "platform/ui/DesktopNotifier.h"
#include "tests/chat/ChatTestSupport.h"
#include "tests/fixtures/NotificationServer.h"
#include "tests/fixtures/PrivateSessionBus.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kTime = u"2026-01-01 10:00:00";

class ChatAlertsOnBus : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    KORVANA_REQUIRE_BUS(bus_);
    ASSERT_TRUE(server_.Start(bus_.Address()));
    InProcessService& service = KeptService();
    UseService(service.ApiUrl(), service.UpdateUrl());
    notifier_ = std::make_unique<ui::DesktopNotifier>(
        bus_.Address(), [this](const std::string& line) { log_.push_back(line); });
    alerts_ = std::make_unique<ChatAlerts>(notifier_.get(), settingsFile_);
    alerts_->OnUnreadChanged([this](int count) { counts_.push_back(count); });
  }
  void TearDown() override {
    alerts_.reset();
    notifier_.reset();
    ShellTest::TearDown();
  }

  void SetNotify(bool on) {
    sys::Settings(settingsFile_).SetString(ChatAlerts::kNotifySetting, on ? u"true" : u"false");
  }
  bool WaitForCalls(std::size_t count) {
    return WaitFor([&] { return server_.Calls().size() >= count; });
  }
  bool WaitForClosed(uint id) {
    return WaitFor([&] {
      return std::find(server_.Closed().begin(), server_.Closed().end(), id) !=
             server_.Closed().end();
    });
  }

  TempFolder folder_;
  std::string settingsFile_ = (folder_.Path() / "korvana.conf").string();
  PrivateSessionBus bus_;
  NotificationServer server_;
  std::vector<std::string> log_;
  std::unique_ptr<ui::DesktopNotifier> notifier_;
  std::unique_ptr<ChatAlerts> alerts_;
  std::vector<int> counts_;
};

// Behind another window: unread and notified, the sender's name over the message's first line;
// the next message replaces the notification. A click brings the window up, which reads the
// conversation; so does turning to the window by other means, which also takes the notification
// off the desktop.
TEST_F(ChatAlertsOnBus, AMessageBehindAnotherWindowIsUnreadAndNotifiedUntilItsWindowIsActive) {
  CDlgChatBox& behind = OpenChatWindow(u"2", u"13912345678", u"7");
  CDlgChatBox& front = OpenChatWindow(u"3", u"18688886666", u"8");
  ASSERT_TRUE(WaitFor([&] { return front.IsActive() && !behind.IsActive(); }));

  behind.AppendReceived(kTime, u"在吗？\n我想问问价格");
  EXPECT_EQ(alerts_->UnreadConversations(), 1);
  ASSERT_TRUE(WaitForCalls(1));
  EXPECT_EQ(server_.Calls()[0].summary, QStringLiteral("13912345678"));
  EXPECT_EQ(server_.Calls()[0].body, QStringLiteral("在吗？"));
  behind.AppendReceived(kTime, u"188 可以吗");
  ASSERT_TRUE(WaitForCalls(2));
  EXPECT_EQ(server_.Calls()[1].replacesId, server_.Calls()[0].id);
  EXPECT_EQ(alerts_->UnreadConversations(), 1);

  server_.Invoke(server_.Calls()[1].id);
  ASSERT_TRUE(WaitFor([&] { return behind.IsActive(); }));
  EXPECT_EQ(alerts_->UnreadConversations(), 0);

  front.BringToFront();
  ASSERT_TRUE(WaitFor([&] { return front.IsActive(); }));
  behind.AppendReceived(kTime, u"还在吗");
  ASSERT_TRUE(WaitForCalls(3));
  EXPECT_EQ(alerts_->UnreadConversations(), 1);
  behind.BringToFront();
  EXPECT_TRUE(WaitForClosed(server_.Calls()[2].id));
  EXPECT_EQ(alerts_->UnreadConversations(), 0);
  EXPECT_EQ(counts_, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_TRUE(log_.empty());
}

// The window the member is reading needs no notification; with chat/notify off a conversation
// still counts as unread, but the desktop is not told. The one call the service sees is the
// message that came after the setting was back on, so nothing was sent before it.
TEST_F(ChatAlertsOnBus, OnlyAnInactiveWindowCountsAndOnlyWithTheSettingOnIsNotified) {
  CDlgChatBox& other = OpenChatWindow(u"2", u"13912345678", u"7");
  CDlgChatBox& reading = OpenChatWindow(u"3", u"18688886666", u"8");
  ASSERT_TRUE(WaitFor([&] { return reading.IsActive() && !other.IsActive(); }));

  reading.AppendReceived(kTime, u"看到了");
  EXPECT_EQ(alerts_->UnreadConversations(), 0);

  SetNotify(false);
  other.AppendReceived(kTime, u"不通知");
  EXPECT_EQ(alerts_->UnreadConversations(), 1);

  SetNotify(true);
  other.AppendReceived(kTime, u"通知");
  ASSERT_TRUE(WaitForCalls(1));
  ASSERT_EQ(server_.Calls().size(), 1u);
  EXPECT_EQ(server_.Calls()[0].body, QStringLiteral("通知"));
  EXPECT_EQ(alerts_->UnreadConversations(), 1);
}

}  // namespace
}  // namespace korvana::test
