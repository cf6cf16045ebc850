// Desktop notifications against a notification service of the test's own on a private session
// bus, and without one.

#include "platform/ui/DesktopNotifier.h"

#include <memory>
#include <string>
#include <vector>

#include "tests/fixtures/NotificationServer.h"
#include "tests/fixtures/PrivateSessionBus.h"
#include "tests/platform/ui/SampleWindow.h"
#include "tests/platform/ui/TestSupport.h"

namespace sample {
namespace {

using korvana::test::NotificationServer;
using korvana::test::PrivateSessionBus;

std::u16string Repeat(std::u16string_view text, int times) {
  std::u16string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

struct BodyCase {
  const char* name;
  std::u16string message;
  std::u16string body;
};

// The first line with text, 80 characters as the member counts them, then markup escaped (the
// escapes do not count against the 80).
TEST(NotificationBody, FirstLineCutToEightyCharactersWithMarkupEscaped) {
  const BodyCase cases[] = {
      {"one line", u"你好", u"你好"},
      {"first of several lines", u"第一行\n第二行\r\n第三行", u"第一行"},
      {"leading empty lines skipped", u"\r\n\n第二行\r\n", u"第二行"},
      {"CRLF end not shown", u"行\r\n", u"行"},
      {"eighty kept whole", Repeat(u"中", 80), Repeat(u"中", 80)},
      {"cut after eighty", Repeat(u"中", 81) + u"尾", Repeat(u"中", 80)},
      {"accent stays with its letter", Repeat(u"a", 79) + u"e\u0301" + u"zz",
       Repeat(u"a", 79) + u"e\u0301"},
      {"astral character not split", Repeat(u"a", 79) + u"\U0001F600b",
       Repeat(u"a", 79) + u"\U0001F600"},
      {"markup escaped", u"<b>粗</b> & \"引\"", u"&lt;b&gt;粗&lt;/b&gt; &amp; &quot;引&quot;"},
      {"escaped after the cut", Repeat(u"&", 90), Repeat(u"&amp;", 80)},
      {"empty", u"", u""},
  };
  for (const BodyCase& c : cases) {
    EXPECT_EQ(ui::DesktopNotifier::BodyText(c.message), c.body) << c.name;
  }
}

// A bus that does not exist: nothing is shown, nothing waits, and one line says so.
TEST_F(LayerTest, WithoutABusNothingHappensAndOneLineIsLogged) {
  std::vector<std::string> log;
  ui::DesktopNotifier notifier("unix:path=/nonexistent/korvana-test-bus",
                               [&](const std::string& line) { log.push_back(line); });
  notifier.Notify({.tag = u"a", .summary = u"甲", .message = u"1", .target = {}});
  ASSERT_TRUE(WaitFor([&] { return !log.empty(); }));
  notifier.Notify({.tag = u"a", .summary = u"甲", .message = u"2", .target = {}});
  notifier.Notify({.tag = u"b", .summary = u"乙", .message = u"3", .target = {}});
  notifier.Withdraw(u"a");
  EXPECT_EQ(log.size(), 1u);
}

class Notifications : public LayerTest {
 protected:
  void SetUp() override {
    KORVANA_REQUIRE_BUS(bus_);
    notifier_ = std::make_unique<ui::DesktopNotifier>(
        bus_.Address(), [this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    notifier_.reset();
    LayerTest::TearDown();
  }

  void StartServer() { ASSERT_TRUE(server_.Start(bus_.Address())); }
  void Notify(std::u16string tag, std::u16string summary, std::u16string message,
              ui::WindowRef target = {}) {
    notifier_->Notify({.tag = std::move(tag),
                       .summary = std::move(summary),
                       .message = std::move(message),
                       .target = std::move(target)});
  }
  QString LastBody() const {
    return server_.Calls().empty() ? QString() : server_.Calls().back().body;
  }
  bool WaitForCalls(std::size_t count) {
    return WaitFor([&] { return server_.Calls().size() >= count; });
  }

  PrivateSessionBus bus_;
  NotificationServer server_;
  std::vector<std::string> log_;
  std::unique_ptr<ui::DesktopNotifier> notifier_;
};

TEST_F(Notifications, TheCallCarriesTheProgramTheSenderAndTheMessage) {
  StartServer();
  Notify(u"B-7", u"张三", u"明天发货 <b>&</b>\n第二行");
  ASSERT_TRUE(WaitForCalls(1));
  const NotificationServer::Call& call = server_.Calls()[0];
  EXPECT_EQ(call.appName, QStringLiteral("Korvana"));
  EXPECT_EQ(call.replacesId, 0u);
  EXPECT_EQ(call.appIcon, QStringLiteral("korvana"));
  EXPECT_EQ(call.summary, QStringLiteral("张三"));
  EXPECT_EQ(call.body, QStringLiteral("明天发货 &lt;b&gt;&amp;&lt;/b&gt;"));
  ASSERT_GE(call.actions.size(), 2);
  EXPECT_EQ(call.actions[0], QStringLiteral("default"));
  EXPECT_EQ(call.hints.value(QStringLiteral("desktop-entry")).toString(),
            QStringLiteral("korvana"));
  EXPECT_TRUE(log_.empty());
}

// A second message of a conversation replaces its notification; another conversation gets its
// own. Messages that come faster than the service answers do not pile up either: each waits for
// the id of the one before and only the latest is shown.
TEST_F(Notifications, EachConversationReplacesOnlyItsOwnNotification) {
  StartServer();
  Notify(u"B-7", u"张三", u"一");
  ASSERT_TRUE(WaitForCalls(1));
  const uint first = server_.Calls()[0].id;
  Notify(u"B-7", u"张三", u"二");
  ASSERT_TRUE(WaitForCalls(2));
  EXPECT_EQ(server_.Calls()[1].replacesId, first);
  EXPECT_EQ(server_.Calls()[1].body, QStringLiteral("二"));

  Notify(u"C-9", u"李四", u"另一个");
  ASSERT_TRUE(WaitForCalls(3));
  EXPECT_EQ(server_.Calls()[2].replacesId, 0u);
  EXPECT_NE(server_.Calls()[2].id, first);

  Notify(u"D-1", u"王五", u"甲");
  Notify(u"D-1", u"王五", u"乙");
  Notify(u"D-1", u"王五", u"丙");
  ASSERT_TRUE(WaitFor([&] { return LastBody() == QStringLiteral("丙"); }));
  std::vector<NotificationServer::Call> ofD(server_.Calls().begin() + 3, server_.Calls().end());
  EXPECT_EQ(ofD.front().replacesId, 0u);
  for (std::size_t i = 1; i < ofD.size(); ++i) EXPECT_EQ(ofD[i].replacesId, ofD.front().id);
  EXPECT_LT(ofD.size(), 3u);
}

// A click on the notification brings its window to the front. The desktop takes a clicked
// notification away, so the next message of its conversation is not a replacement but shown anew
// (also when it comes before the closing signal, as it did under the thread checker); a click
// whose window has gone does nothing.
TEST_F(Notifications, AClickBringsTheWindowToTheFront) {
  StartServer();
  auto behind = std::make_unique<SampleWindow>();
  SampleWindow third;
  SampleWindow front;
  for (SampleWindow* window : {behind.get(), &third, &front}) {
    window->CreateModeless(nullptr);
    window->ShowRestored();
  }
  ASSERT_TRUE(WaitFor([&] { return front.IsActive(); }));

  Notify(u"B-7", u"张三", u"在吗", behind->Ref());
  ASSERT_TRUE(WaitForCalls(1));
  server_.Invoke(server_.Calls()[0].id);
  ASSERT_TRUE(WaitFor([&] { return behind->IsActive(); }));

  Notify(u"B-7", u"张三", u"还在吗", behind->Ref());
  Notify(u"C-9", u"李四", u"你好", third.Ref());
  ASSERT_TRUE(WaitForCalls(3));
  EXPECT_EQ(server_.Calls()[1].replacesId, 0u);
  front.BringToFront();
  ASSERT_TRUE(WaitFor([&] { return front.IsActive(); }));
  behind.reset();
  server_.Invoke(server_.Calls()[1].id);
  server_.Invoke(server_.Calls()[2].id);
  EXPECT_TRUE(WaitFor([&] { return third.IsActive(); }));
}

// Withdrawn when its conversation has been read, also while its Notify is still on its way.
TEST_F(Notifications, AWithdrawnNotificationIsClosed) {
  StartServer();
  Notify(u"B-7", u"张三", u"一");
  ASSERT_TRUE(WaitForCalls(1));
  notifier_->Withdraw(u"B-7");
  ASSERT_TRUE(WaitFor([&] { return server_.Closed().size() == 1; }));
  EXPECT_EQ(server_.Closed()[0], server_.Calls()[0].id);

  Notify(u"C-9", u"李四", u"二");
  notifier_->Withdraw(u"C-9");
  ASSERT_TRUE(WaitFor([&] { return server_.Closed().size() == 2; }));
  ASSERT_EQ(server_.Calls().size(), 2u);
  EXPECT_EQ(server_.Closed()[1], server_.Calls()[1].id);
}

// No service on the bus: nothing is shown and one line is logged however many messages come. A
// service that starts later is used.
TEST_F(Notifications, WithoutAServiceOneLineIsLoggedAndALaterServiceIsUsed) {
  Notify(u"B-7", u"张三", u"一");
  Notify(u"C-9", u"李四", u"二");
  Notify(u"D-1", u"王五", u"三");
  ASSERT_TRUE(WaitFor([&] { return !log_.empty(); }));
  StartServer();
  // The second waits for the first's answer, which comes after the failures before it.
  Notify(u"E-2", u"赵六", u"四");
  Notify(u"E-2", u"赵六", u"五");
  ASSERT_TRUE(WaitFor([&] { return LastBody() == QStringLiteral("五"); }));
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find("notification"), std::string::npos) << log_[0];
}

}  // namespace
}  // namespace sample
