// The login window: the login against the service, what the main window makes of it, failures,
// the button while a login runs, and the sign-up button.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>

#include "account/CDlgLogin.h"
#include "app/OnlinePoller.h"
#include "net/TextHelpers.h"
#include "res/CDlgLoginTemplate.h"
#include "res/CDlgTaskEditTemplate.h"
#include "res/CDlgUserTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tests/account/AccountTest.h"
#include "tests/fixtures/ScriptedHttpServer.h"

namespace korvana::test {
namespace {

using namespace CDlgLoginIds;

std::u16string Title(std::u16string_view count, std::u16string_view account) {
  return u"Korvana - 在线 " + std::u16string(count) + u" 人，当前登录帐号: " +
         std::u16string(account);
}

class LoginTest : public AccountTest {
 protected:
  void TearDown() override {
    OnlinePoller::SetPeriodForTests(OnlinePoller::kPeriod);
    AccountTest::TearDown();
  }
};

TEST_F(LoginTest, ADemoMemberLogsInAndTheMainWindowOpensForThem) {
  CKorvanaDlg& main = OpenOnDemoService();
  MessageBoxes boxes;

  LogIn(main, kDemoAccount, kDemoPassword, false);
  ASSERT_TRUE(WaitForLoginEnd(main));

  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(Session::Instance().Token().empty());
  EXPECT_FALSE(Session::Instance().UserId().empty());
  EXPECT_EQ(Session::Instance().UserName(), kDemoAccount);
  EXPECT_FALSE(main.Login().IsVisible());
  EXPECT_FALSE(main.IsEnabled(CKorvanaDlgIds::kLoginButton));
  EXPECT_EQ(main.TaskEdit().Text(CDlgTaskEditIds::kPublisherField), kDemoAccount);
  // The title names the member at once, with the count the poller last had.
  EXPECT_NE(main.Title().find(kDemoAccount), std::u16string::npos);

  // The profile fetch fills the personal centre, which now opens.
  CDlgUser& user = main.User();
  ASSERT_TRUE(WaitFor([&] { return user.Text(CDlgUserIds::kAccountField) == kDemoAccount; }));
  EXPECT_EQ(user.Text(CDlgUserIds::kPhoneField), kDemoAccount);
  EXPECT_EQ(user.Text(CDlgUserIds::kQqField), kDemoQq);
  EXPECT_EQ(user.Text(CDlgUserIds::kShopLink), kDemoShop);
  EXPECT_EQ(user.Text(CDlgUserIds::kBalanceField), u"0");
  main.Click(CKorvanaDlgIds::kPersonalCentreButton);
  EXPECT_TRUE(user.IsVisible());
  main.Click(CKorvanaDlgIds::kTaskManagementButton);
  EXPECT_TRUE(main.TaskList().IsVisible());
  EXPECT_TRUE(boxes.Shown().empty());  // no login gate any more
}

TEST_F(LoginTest, FromTheNextPollerCycleTheMemberCountsAsOnline) {
  OnlinePoller::SetPeriodForTests(std::chrono::milliseconds(50));
  CKorvanaDlg& main = OpenOnDemoService();
  // Before the login nobody is present: the count stays at zero.
  ASSERT_TRUE(WaitFor([&] { return main.Title() == Title(u"0", u"未登录"); }))
      << WideToUtf8(main.Title());
  LogIn(main, kDemoAccount, kDemoPassword, false);
  ASSERT_TRUE(WaitForLoginEnd(main));
  ASSERT_FALSE(Session::Instance().Token().empty());
  // Nobody else is online in the demo: a count of one is this member's presence.
  EXPECT_TRUE(WaitFor([&] { return main.Title() == Title(u"1", kDemoAccount); }))
      << WideToUtf8(main.Title());
}

// Stands in for the main window to see the order of what the login worker sends it.
class RecordingMain : public ui::Window {
 public:
  RecordingMain() : ui::Window(kCKorvanaDlgTemplate) {
    for (unsigned message : {UM_LOGGED_IN, UM_START_MESSAGE_POLL, UM_ONLINE_COUNT_READY}) {
      OnMessage(message, [this, message](ui::WParam, ui::LParam) {
        received.push_back(message);
        tokenSeen.push_back(!Session::Instance().Token().empty());
        return ui::LResult{0};
      });
    }
  }
  std::vector<unsigned> received;
  std::vector<bool> tokenSeen;  // the Session is filled before the first message
};

TEST_F(LoginTest, TheWorkerFillsTheSessionThenSendsItsThreeMessagesInOrder) {
  InProcessService& service = KeptService(DemoService());
  UseService(service.ApiUrl(), service.UpdateUrl());
  auto* main = &TestScope::Keep<RecordingMain>();
  main->CreateModeless(nullptr);
  ui::Application::SetMainWindow(main);
  auto* login = &TestScope::Keep<CDlgLogin>();
  login->CreateModeless(main);
  login->SetText(kAccountEdit, kDemoAccount);
  login->SetText(kPasswordEdit, kDemoPassword);

  login->Click(kSubmitButton);
  ASSERT_TRUE(WaitFor([&] { return login->IsEnabled(kSubmitButton); }));

  EXPECT_EQ(main->received,
            (std::vector<unsigned>{UM_LOGGED_IN, UM_START_MESSAGE_POLL, UM_ONLINE_COUNT_READY}));
  EXPECT_EQ(main->tokenSeen, (std::vector<bool>{true, true, true}));
}

struct FailureCase {
  const char* name;
  bool wrongPassword;                  // against the demo service; otherwise the scripted server:
  std::optional<ScriptedReply> reply;  // none: nothing listens
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class LoginFailure : public LoginTest, public ::testing::WithParamInterface<FailureCase> {};

// A failed login changes nothing but the message: the Session stays empty, the window stays
// with what was typed and can be used again. A 200 without a token is a failure too.
TEST_P(LoginFailure, ReportsAndLeavesEverythingAsItWas) {
  const FailureCase& c = GetParam();
  std::string apiUrl;
  if (c.wrongPassword) {
    apiUrl = KeptService(DemoService()).ApiUrl();
  } else {
    ScriptedHttpServer& server = KeptServer();
    apiUrl = server.BaseUrl();
    if (c.reply) {
      server.SetDefaultReply(*c.reply);
    } else {
      server.Stop();
    }
  }
  CKorvanaDlg& main = OpenMainWindow(apiUrl);
  MessageBoxes boxes;

  LogIn(main, kDemoAccount, u"wrong&pass", false);
  ASSERT_TRUE(WaitForLoginEnd(main));

  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kLoginFailed)});
  EXPECT_TRUE(Session::Instance().Token().empty());
  EXPECT_TRUE(Session::Instance().UserName().empty());
  EXPECT_TRUE(main.Login().IsVisible());
  EXPECT_EQ(main.Login().Text(kAccountEdit), kDemoAccount);
  EXPECT_EQ(main.Login().Text(kPasswordEdit), u"wrong&pass");
  EXPECT_TRUE(main.IsEnabled(CKorvanaDlgIds::kLoginButton));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailure,
    ::testing::Values(
        FailureCase{"wrong_password", true, std::nullopt},
        FailureCase{"unreachable", false, std::nullopt},
        FailureCase{"server_error", false, ScriptedReply::Status(500)},
        FailureCase{"no_token", false, ScriptedReply::Status(200, "<User><Id>5</Id></User>")},
        FailureCase{"empty_token", false,
                    ScriptedReply::Status(200, "<User><View_Token></View_Token><Id>5</Id></User>")},
        FailureCase{"not_xml", false, ScriptedReply::Status(200, "Welcome!")}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(LoginTest, TheButtonIsDisabledWhileALoginRuns) {
  ScriptedHttpServer& server = KeptServer();
  CKorvanaDlg& main = OpenMainWindow(server.BaseUrl());
  server.SetDefaultReply(ScriptedReply::NeverAnswer());
  MessageBoxes boxes;
  auto logins = [&] {
    auto requests = server.Requests();
    return std::count_if(requests.begin(), requests.end(), [](const RecordedRequest& request) {
      return request.target.starts_with("/user?username=");
    });
  };

  LogIn(main, kDemoAccount, kDemoPassword, false);
  ASSERT_TRUE(WaitFor([&] { return logins() == 1; }));
  EXPECT_FALSE(main.Login().IsEnabled(kSubmitButton));
  main.Login().Click(kSubmitButton);  // a second click does nothing
  QTest::keyClick(main.Login().ControlWidget(kPasswordEdit), Qt::Key_Return);

  server.Stop();  // the silent server goes away: the login fails
  ASSERT_TRUE(WaitForLoginEnd(main));
  EXPECT_EQ(logins(), 1);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kLoginFailed)});
}

TEST_F(LoginTest, EnterInEitherFieldLogsIn) {
  CKorvanaDlg& main = OpenOnDemoService();
  main.Login().Show();
  main.Login().SetText(kAccountEdit, kDemoAccount);
  main.Login().SetText(kPasswordEdit, kDemoPassword);
  QTest::keyClick(main.Login().ControlWidget(kPasswordEdit), Qt::Key_Return);
  EXPECT_TRUE(WaitFor([] { return !Session::Instance().Token().empty(); }));
  ASSERT_TRUE(WaitForLoginEnd(main));
}

TEST_F(LoginTest, TheWindowStartsHiddenAndClosingOnlyHidesIt) {
  CKorvanaDlg& main = OpenOnDemoService();
  CDlgLogin& login = main.Login();
  EXPECT_FALSE(login.IsVisible());
  main.Click(CKorvanaDlgIds::kLoginButton);
  EXPECT_TRUE(login.IsVisible());
  QTest::keyClick(login.Widget(), Qt::Key_Escape);
  EXPECT_FALSE(login.IsVisible());
  EXPECT_TRUE(login.Exists());
}

TEST_F(LoginTest, FreeSignUpRunsTheSignUpDialogModally) {
  CKorvanaDlg& main = OpenOnDemoService();
  main.Login().Show();
  QString caption;
  When([] { return QApplication::activeModalWidget() != nullptr; },
       [&] {
         caption = QApplication::activeModalWidget()->windowTitle();
         QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
       });
  main.Login().Click(kSignUpButton);
  EXPECT_EQ(caption, QStringLiteral("新用户注册"));
  EXPECT_TRUE(main.Login().IsVisible());
}

}  // namespace
}  // namespace korvana::test
