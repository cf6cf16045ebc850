// The account's requests under every fault: the login, the sign-up and the profile fetch after
// a login.

#include <QTest>
#include <QTimer>

#include "account/CDlgSignUp.h"
#include "res/CDlgLoginTemplate.h"
#include "res/CDlgSignUpTemplate.h"
#include "res/CDlgUserTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "session/Messages.h"
#include "session/Session.h"
#include "tests/faults/ServerFaultMatrix.h"

namespace korvana::test {
namespace {

constexpr std::u16string_view kLoginFailed = u"登录失败，请检查用户名和密码。";
constexpr std::u16string_view kSignedUp = u"注册成功，你现在可以登录了。";
constexpr std::u16string_view kSignUpFailed = u"注册失败，若此问题一直存在，请联系技术支持。";

// Only a 200 that carries the token is a login.
bool LoginSucceeds(ServerFault fault) { return ArrivalOf(fault) == Arrival::OkWithStrayText; }

TEST_P(ServerFaultMatrix, LogIn) {
  using namespace CDlgLoginIds;
  CKorvanaDlg& main = OpenMainWindow();
  CDlgLogin& login = main.Login();
  login.Show();
  login.SetText(kAccountEdit, kAccount);
  login.SetText(kPasswordEdit, kPassword);
  login.SetChecked(kRememberBox, true);
  ArmFault(requests::kLogIn);

  login.Click(kSubmitButton);
  ASSERT_TRUE(WaitForEnd([&] { return login.IsEnabled(kSubmitButton); }));

  // What was typed is remembered before the service answers, whatever it answers.
  std::optional<RememberedLogin> remembered = login.Profile().Read();
  ASSERT_TRUE(remembered.has_value());
  EXPECT_EQ(remembered->account, kAccount);
  EXPECT_EQ(remembered->password, kPassword);

  if (LoginSucceeds(Fault())) {
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Session::Instance().Token(), kToken);
    EXPECT_EQ(Session::Instance().UserId(), kUserId);
    EXPECT_FALSE(login.IsVisible());
    EXPECT_FALSE(main.IsEnabled(CKorvanaDlgIds::kLoginButton));
    return;
  }
  ASSERT_EQ(BoxTexts(), std::vector<std::u16string>{std::u16string(kLoginFailed)});
  EXPECT_EQ(boxes_[0].caption, u"Korvana");
  EXPECT_EQ(Session::Instance().Token(), "");
  EXPECT_EQ(Session::Instance().UserName(), u"");
  EXPECT_TRUE(login.IsVisible());
  EXPECT_EQ(login.Text(kAccountEdit), kAccount);
  EXPECT_EQ(login.Text(kPasswordEdit), kPassword);
  EXPECT_TRUE(main.IsEnabled(CKorvanaDlgIds::kLoginButton));

  // The member tries again and gets in.
  Heal();
  login.Click(kSubmitButton);
  ASSERT_TRUE(WaitForEnd([&] { return !Session::Instance().Token().empty(); }));
  ASSERT_TRUE(WaitForEnd([&] { return login.IsEnabled(kSubmitButton) && !login.IsVisible(); }));
  EXPECT_EQ(Session::Instance().Token(), kToken);
  EXPECT_EQ(boxes_.size(), 1u);
}

// The request runs on a worker: each click has ended once its box was answered and "注册" is
// enabled again.
TEST_P(ServerFaultMatrix, SignUp) {
  using namespace CDlgSignUpIds;
  CDlgSignUp dialog;
  struct AfterFirstClick {
    bool okDisabledWhileWaiting = false;
    bool ended = false;
    std::vector<std::u16string> boxes;
    bool open = false;
    bool okEnabled = false;
    std::vector<std::u16string> fields;
  } first;
  const int fields[] = {kAccountEdit, kPasswordEdit, kConfirmationEdit, kQqEdit, kShopPageEdit};
  const std::u16string values[] = {u"13700000001", u"p&ss=1%", u"p&ss=1%", u"12345",
                                   u"https://shop.example.com/?a=1&b=2"};
  Soon([&] {
    for (std::size_t i = 0; i < std::size(fields); ++i) dialog.SetText(fields[i], values[i]);
    ArmFault(requests::kSignUp);
    dialog.Click(ui::kOk);
    first.okDisabledWhileWaiting = !dialog.IsEnabled(ui::kOk);
    first.ended = WaitForEnd([&] { return !boxes_.empty() && dialog.IsEnabled(ui::kOk); });
    first.boxes = BoxTexts();
    first.open = dialog.IsVisible();
    first.okEnabled = dialog.IsEnabled(ui::kOk);
    for (int field : fields) first.fields.push_back(dialog.Text(field));
    // After a failure the member tries again from the same dialog.
    if (first.boxes == std::vector<std::u16string>{std::u16string(kSignUpFailed)}) {
      Heal();
      dialog.Click(ui::kOk);
    }
    QTimer::singleShot(10000, dialog.Widget(), [&] {
      ADD_FAILURE() << "the dialog was left open";
      dialog.EndDialog(-1);
    });
  });
  const int ended = dialog.RunModal();

  EXPECT_TRUE(first.okDisabledWhileWaiting);
  ASSERT_TRUE(first.ended);
  EXPECT_EQ(ended, ui::kOk);
  if (IsOk(Fault())) {
    // The answer to a sign-up is not read: any 200 is a member registered.
    EXPECT_EQ(first.boxes, std::vector<std::u16string>{std::u16string(kSignedUp)});
    EXPECT_EQ(Received(requests::kSignUp), 1u);
    return;
  }
  EXPECT_EQ(first.boxes, std::vector<std::u16string>{std::u16string(kSignUpFailed)});
  EXPECT_TRUE(first.open);
  EXPECT_TRUE(first.okEnabled);
  EXPECT_EQ(first.fields, std::vector<std::u16string>(std::begin(values), std::end(values)));
  EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{std::u16string(kSignUpFailed),
                                                     std::u16string(kSignedUp)}));
  EXPECT_EQ(server_.Requests().back().body,
            "username=13700000001&password=p%26ss%3d1%25&qq=12345"
            "&shopurl=https://shop.example.com/%3fa%3d1%26b%3d2");
}

// The fetch runs once per login and shows nothing when it fails, so its end has no sign of its
// own: the test lets the client finish after the server is done with the request.
TEST_P(ServerFaultMatrix, GetProfile) {
  using namespace CDlgUserIds;
  CKorvanaDlg& main = OpenMainWindow();
  ActAsLoggedIn();
  ArmFault(requests::kGetProfile);
  main.Send(UM_LOGGED_IN);  // as the login worker does; the fetch has taken its address now
  Heal();

  CDlgUser& page = main.User();
  const int shown[] = {kAccountField, kPhoneField, kQqField, kShopLink, kBalanceField};
  std::vector<std::u16string> before;
  for (int field : shown) before.push_back(page.Text(field));
  if (Arrives() == Arrival::OkWithStrayText) {
    ASSERT_TRUE(WaitForEnd([&] { return page.Text(kAccountField) == kAccount; }));
    EXPECT_EQ(page.Text(kQqField), u"10001001");
    EXPECT_EQ(page.Text(kShopLink), u"https://shop.example.org");
  } else {
    if (Fault() != ServerFault::Refused) {
      ASSERT_TRUE(WaitForReceived(requests::kGetProfile, 1));
    }
    QTest::qWait(Fault() == ServerFault::Silence ? 3000 : 500);
    // Nothing of the member's profile came: the page shows what it showed, but for the balance,
    // which shows "0" for any answer with something under its root, an error page's too.
    const bool pageWithElements = Fault() == ServerFault::NotFound ||
                                  Fault() == ServerFault::ServerError ||
                                  Fault() == ServerFault::NotXml;
    before.back() = pageWithElements ? u"0" : before.back();
    for (std::size_t i = 0; i < std::size(shown); ++i) {
      EXPECT_EQ(page.Text(shown[i]), before[i]) << shown[i];
    }
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Session::Instance().Token(), kToken);
  EXPECT_EQ(Session::Instance().UserName(), kAccount);
}

}  // namespace
}  // namespace korvana::test
