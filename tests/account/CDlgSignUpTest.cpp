// The sign-up dialog against the service: its two checks, what reaches the service, every
// answer, and a second try without reopening.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "account/CDlgLogin.h"
#include "account/CDlgSignUp.h"
#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "res/CDlgLoginTemplate.h"
#include "res/CDlgSignUpTemplate.h"
#include "tests/account/AccountTest.h"
#include "tests/fixtures/ScriptedHttpServer.h"

namespace korvana::test {
namespace {

using namespace CDlgSignUpIds;

constexpr std::u16string_view kBadAccount =
    u"请认真填写 11 位手机号码，诸多服务将依赖手机号码确认身份。";
constexpr std::u16string_view kMismatch = u"两次输入的密码不一致，请重新输入。";
constexpr std::u16string_view kSignedUp = u"注册成功，你现在可以登录了。";
constexpr std::u16string_view kMissing = u"注册失败，缺少必填项。";
constexpr std::u16string_view kExists = u"注册失败，该用户已经存在。";
constexpr std::u16string_view kOther = u"注册失败，若此问题一直存在，请联系技术支持。";

struct Form {
  std::u16string account = u"13700000001";
  std::u16string password = u"passwd";
  std::u16string confirmation = u"passwd";
  std::u16string qq = u"12345";
  std::u16string shopPage = u"https://shop.example.com";
};

class SignUpTest : public AccountTest {
 protected:
  void Fill(CDlgSignUp& dialog, const Form& form) {
    dialog.SetText(kAccountEdit, form.account);
    dialog.SetText(kPasswordEdit, form.password);
    dialog.SetText(kConfirmationEdit, form.confirmation);
    dialog.SetText(kQqEdit, form.qq);
    dialog.SetText(kShopPageEdit, form.shopPage);
  }

  // Runs the dialog; `steps` runs inside its modal run and ends it where the dialog stays open.
  // The end code. A dialog that a failing test leaves open is cancelled after a while, so the
  // run cannot wait for ever.
  int RunSignUp(const std::function<void(CDlgSignUp&)>& steps) {
    CDlgSignUp dialog;
    Soon([&] {
      steps(dialog);
      QTimer::singleShot(10000, dialog.Widget(), [&] {
        ADD_FAILURE() << "the dialog was left open";
        dialog.EndDialog(-1);
      });
    });
    return dialog.RunModal();
  }

  // The request runs on a worker: it has ended once its box was answered and "注册" is enabled
  // again.
  [[nodiscard]] static bool WaitForAnswer(CDlgSignUp& dialog, const MessageBoxes& boxes) {
    return WaitFor([&] { return !boxes.Shown().empty() && dialog.IsEnabled(ui::kOk); });
  }

  int SignUpWith(const Form& form) {
    return RunSignUp([&](CDlgSignUp& dialog) {
      Fill(dialog, form);
      dialog.Click(ui::kOk);
    });
  }

  // Logging in with what was registered proves what the service stored.
  std::optional<MemberRecord> StoredMember(const std::u16string& account,
                                           const std::u16string& password) {
    std::string answer;
    if (Perform(api::LogIn(api_, account, password), answer) != 200) return std::nullopt;
    auto login = ReadLoginAnswer(answer);
    if (!login || login->token.empty()) return std::nullopt;
    if (Perform(api::GetProfile(api_, login->token), answer) != 200) return std::nullopt;
    return ReadMember(answer);
  }

  void UseDemoService() {
    api_ = KeptService(DemoService()).ApiUrl();
    UseService(api_, api_);
  }

  std::string api_;
};

struct CheckCase {
  const char* name;
  Form form;
  std::u16string_view message;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class SignUpChecks : public SignUpTest, public ::testing::WithParamInterface<CheckCase> {};

// Refused before anything is sent; the dialog stays open with the input.
TEST_P(SignUpChecks, RefuseBeforeSending) {
  ScriptedHttpServer& server = KeptServer();
  server.SetDefaultReply(ScriptedReply::Status(200));
  UseService(server.BaseUrl(), server.BaseUrl());
  MessageBoxes boxes;
  bool stillOpen = false;
  std::u16string account;
  int end = RunSignUp([&](CDlgSignUp& dialog) {
    Fill(dialog, GetParam().form);
    dialog.Click(ui::kOk);
    stillOpen = dialog.IsVisible();
    account = dialog.Text(kAccountEdit);
    dialog.EndDialog(ui::kCancel);
  });
  EXPECT_EQ(end, ui::kCancel);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(account, GetParam().form.account);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(GetParam().message)});
  EXPECT_TRUE(server.Requests().empty());
}

Form WithAccount(std::u16string account) {
  Form form;
  form.account = std::move(account);
  return form;
}

Form WithConfirmation(std::u16string confirmation) {
  Form form;
  form.password = u"Secret";
  form.confirmation = std::move(confirmation);
  return form;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignUpChecks,
    ::testing::Values(CheckCase{"ten_digits", WithAccount(u"1370000000"), kBadAccount},
                      CheckCase{"twelve_digits", WithAccount(u"137000000011"), kBadAccount},
                      CheckCase{"empty_account", WithAccount(u""), kBadAccount},
                      CheckCase{"other_confirmation", WithConfirmation(u"Secret2"), kMismatch},
                      // Exactly equal, letter case included: no password the member did not
                      // type twice.
                      CheckCase{"confirmation_in_other_case", WithConfirmation(u"secret"),
                                kMismatch}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(SignUpTest, RegistersExactlyWhatWasTypedAndCloses) {
  UseDemoService();
  MessageBoxes boxes;
  Form form;
  form.password = u"p&ss%25 #=?中";
  form.confirmation = form.password;
  form.qq = u"9&9";
  form.shopPage = u"https://shop.example.com/?a=1&b=%2F#top";

  EXPECT_EQ(SignUpWith(form), ui::kOk);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kSignedUp)});
  auto member = StoredMember(form.account, form.password);
  ASSERT_TRUE(member.has_value());
  EXPECT_EQ(member->username, form.account);
  EXPECT_EQ(member->qqAccount, form.qq);
  EXPECT_EQ(member->shopUrl, form.shopPage);
}

TEST_F(SignUpTest, AnExistingAccountCanBeChangedAndSentAgain) {
  UseDemoService();
  MessageBoxes boxes;
  int end = RunSignUp([&](CDlgSignUp& dialog) {
    Fill(dialog, WithAccount(std::u16string(kDemoAccount)));
    dialog.Click(ui::kOk);
    ASSERT_TRUE(WaitForAnswer(dialog, boxes));
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_TRUE(dialog.IsEnabled(ui::kOk));
    dialog.SetText(kAccountEdit, u"13700000002");
    dialog.Click(ui::kOk);
  });
  EXPECT_EQ(end, ui::kOk);
  EXPECT_EQ(boxes.Texts(),
            (std::vector<std::u16string>{std::u16string(kExists), std::u16string(kSignedUp)}));
  EXPECT_TRUE(StoredMember(u"13700000002", u"passwd").has_value());
}

TEST_F(SignUpTest, EnterInAFieldRegisters) {
  UseDemoService();
  MessageBoxes boxes;
  int end = RunSignUp([&](CDlgSignUp& dialog) {
    Fill(dialog, WithAccount(u"13700000003"));
    QTest::keyClick(dialog.ControlWidget(kQqEdit), Qt::Key_Return);
  });
  EXPECT_EQ(end, ui::kOk);
  EXPECT_TRUE(StoredMember(u"13700000003", u"passwd").has_value());
}

struct StatusCase {
  const char* name;
  std::optional<ScriptedReply> reply;  // none: nothing listens
  std::u16string_view message;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class SignUpStatus : public SignUpTest, public ::testing::WithParamInterface<StatusCase> {};

// What the form body looks like on the wire, and each failure's message.
TEST_P(SignUpStatus, IsReportedAndTheDialogStaysOpen) {
  ScriptedHttpServer& server = KeptServer();
  if (GetParam().reply) {
    server.SetDefaultReply(*GetParam().reply);
  } else {
    server.Stop();
  }
  UseService(server.BaseUrl(), server.BaseUrl());
  MessageBoxes boxes;
  Form form;
  form.password = u"a&b%c";
  form.confirmation = form.password;
  form.shopPage = u"http://s.example/?x=1";
  int end = RunSignUp([&](CDlgSignUp& dialog) {
    Fill(dialog, form);
    dialog.Click(ui::kOk);
    EXPECT_FALSE(dialog.IsEnabled(ui::kOk));  // while the request runs
    EXPECT_TRUE(WaitForAnswer(dialog, boxes));
    EXPECT_TRUE(dialog.IsEnabled(ui::kOk));
    EXPECT_EQ(dialog.Text(kPasswordEdit), form.password);
    dialog.EndDialog(ui::kCancel);
  });
  EXPECT_EQ(end, ui::kCancel);
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(GetParam().message)});
  if (GetParam().reply) {
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    EXPECT_EQ(server.Requests()[0].target, "/user");
    EXPECT_EQ(server.Requests()[0].body,
              "username=13700000001&password=a%26b%25c&qq=12345&shopurl=http://s.example/%3fx%3d1");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SignUpStatus,
    ::testing::Values(StatusCase{"missing_field", ScriptedReply::Status(400), kMissing},
                      StatusCase{"exists", ScriptedReply::Status(409), kExists},
                      StatusCase{"server_error", ScriptedReply::Status(500), kOther},
                      StatusCase{"unreachable", std::nullopt, kOther}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// The login window keeps its sign-up dialog, so a worker still waiting when the member closes it
// finds the dialog alive. While the service is silent the dialog handles events and can be
// closed; the answer that comes after that, while the dialog is open again, is dropped without a
// word, and the answer to the new opening's own request is reported as usual.
TEST_F(SignUpTest, ASilentServiceNeitherBlocksNorReachesALaterOpening) {
  ScriptedHttpServer& first = KeptServer();
  first.SetDefaultReply(ScriptedReply::NeverAnswer());
  ScriptedHttpServer& second = KeptServer();
  second.SetDefaultReply(ScriptedReply::NeverAnswer());
  UseService(first.BaseUrl(), first.BaseUrl());
  MessageBoxes boxes;
  auto& login = *new CDlgLogin;  // never destroyed, as in the program
  login.CreateModeless(nullptr);
  login.Show();
  CDlgSignUp& dialog = login.SignUp();

  // The first opening: sent, then closed with Esc while the service is silent.
  bool ticked = false;  // a timer fired while the request was outstanding
  bool waited = false;
  bool okEnabledWhileWaiting = true;
  std::size_t boxesWhileWaiting = 0;
  bool sentTwice = false;
  Soon([&] {
    Fill(dialog, Form{});
    QTimer::singleShot(0, [&] { ticked = true; });
    dialog.Click(ui::kOk);
    waited = WaitFor([&] { return ticked && first.Requests().size() == 1; });
    okEnabledWhileWaiting = dialog.IsEnabled(ui::kOk);
    boxesWhileWaiting = boxes.Shown().size();
    QTest::keyClick(dialog.ControlWidget(kQqEdit), Qt::Key_Return);
    sentTwice = QTest::qWaitFor([&] { return first.Requests().size() > 1; }, 500);
    QTest::keyClick(dialog.Widget(), Qt::Key_Escape);
  });
  login.Click(CDlgLoginIds::kSignUpButton);  // returns once the dialog is closed
  EXPECT_TRUE(waited);
  EXPECT_FALSE(okEnabledWhileWaiting);
  EXPECT_EQ(boxesWhileWaiting, 0u);
  EXPECT_FALSE(sentTwice);
  EXPECT_FALSE(dialog.IsVisible());

  // The second opening starts as usual and waits for its own request when the first one's
  // answer comes.
  std::vector<std::u16string> fieldsOnOpening;
  bool okEnabledOnOpening = false;
  bool secondRequested = false;
  bool lateBox = false;
  bool ended = false;
  bool openAfterFailure = false;
  std::u16string accountAfterFailure;
  Soon([&] {
    for (int field : {kAccountEdit, kPasswordEdit, kConfirmationEdit, kQqEdit, kShopPageEdit}) {
      fieldsOnOpening.push_back(dialog.Text(field));
    }
    okEnabledOnOpening = dialog.IsEnabled(ui::kOk);
    UseService(second.BaseUrl(), second.BaseUrl());
    Fill(dialog, WithAccount(u"13700000009"));
    dialog.Click(ui::kOk);
    secondRequested = WaitFor([&] { return second.Requests().size() == 1; });
    first.Stop();
    lateBox = QTest::qWaitFor([&] { return !boxes.Shown().empty(); }, 1500);
    second.Stop();
    ended = WaitForAnswer(dialog, boxes);
    openAfterFailure = dialog.IsVisible();
    accountAfterFailure = dialog.Text(kAccountEdit);
    dialog.EndDialog(ui::kCancel);
  });
  login.Click(CDlgLoginIds::kSignUpButton);
  EXPECT_EQ(fieldsOnOpening, std::vector<std::u16string>(5));
  EXPECT_TRUE(okEnabledOnOpening);
  EXPECT_TRUE(secondRequested);
  EXPECT_FALSE(lateBox) << "the first opening's answer was reported";
  EXPECT_TRUE(ended);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_EQ(accountAfterFailure, u"13700000009");
  EXPECT_EQ(boxes.Texts(), std::vector<std::u16string>{std::u16string(kOther)});
  EXPECT_EQ(first.Requests().size(), 1u);
  EXPECT_EQ(second.Requests().size(), 1u);
}

TEST_F(SignUpTest, CancelSendsNothing) {
  ScriptedHttpServer& server = KeptServer();
  UseService(server.BaseUrl(), server.BaseUrl());
  int end = RunSignUp([&](CDlgSignUp& dialog) {
    Fill(dialog, Form{});
    dialog.Click(ui::kCancel);
  });
  EXPECT_EQ(end, ui::kCancel);
  EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
}  // namespace korvana::test
