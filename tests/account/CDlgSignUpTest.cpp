// The sign-up dialog against the service: its two checks, what reaches the service, every
// answer, and a second try without reopening.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <optional>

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
constexpr std::u16string_view kShortPassword = u"密码至少需要 6 个字符，请重新输入。";

struct Form {
  std::u16string account = u"13700000001";
  std::u16string password = u"pass12";  // the shortest the dialog sends
  std::u16string confirmation = u"pass12";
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

Form WithPassword(std::u16string password) {
  Form form;
  form.password = password;
  form.confirmation = std::move(password);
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
                      CheckCase{"empty_password", WithPassword(u""), kShortPassword},
                      CheckCase{"five_characters", WithPassword(u"pass1"), kShortPassword},
                      // Ten UTF-16 units, but five characters.
                      CheckCase{"five_characters_beyond_the_bmp",
                                WithPassword(u"\U0001D11E\U0001D11E\U0001D11E\U0001D11E\U0001D11E"),
                                kShortPassword},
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
  EXPECT_TRUE(StoredMember(u"13700000002", u"pass12").has_value());
}

TEST_F(SignUpTest, EnterInAFieldRegisters) {
  UseDemoService();
  MessageBoxes boxes;
  int end = RunSignUp([&](CDlgSignUp& dialog) {
    Fill(dialog, WithAccount(u"13700000003"));
    QTest::keyClick(dialog.ControlWidget(kQqEdit), Qt::Key_Return);
  });
  EXPECT_EQ(end, ui::kOk);
  EXPECT_TRUE(StoredMember(u"13700000003", u"pass12").has_value());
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
  form.password = u"a&b%cd";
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
    EXPECT_EQ(
        server.Requests()[0].body,
        "username=13700000001&password=a%26b%25cd&qq=12345&shopurl=http://s.example/%3fx%3d1");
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
class SilentSignUp : public SignUpTest {
 protected:
  void SetUp() override {
    SignUpTest::SetUp();
    boxes_.emplace();
    first_.SetDefaultReply(ScriptedReply::NeverAnswer());
    second_.SetDefaultReply(ScriptedReply::NeverAnswer());
    UseService(first_.BaseUrl(), first_.BaseUrl());
    login_.CreateModeless(nullptr);
    login_.Show();
  }

  // The first opening: sent, then closed with Esc while the service is silent.
  struct FirstOpening {
    bool waited = false;  // a timer fired while the request was outstanding
    bool okEnabledWhileWaiting = true;
    std::size_t boxesWhileWaiting = 0;
    bool sentTwice = false;  // Enter while waiting sent another request
  };
  FirstOpening SendThenCloseWhileSilent() {
    FirstOpening seen;
    bool ticked = false;
    Soon([&] {
      Fill(dialog_, Form{});
      QTimer::singleShot(0, [&] { ticked = true; });
      dialog_.Click(ui::kOk);
      seen.waited = WaitFor([&] { return ticked && first_.Requests().size() == 1; });
      seen.okEnabledWhileWaiting = dialog_.IsEnabled(ui::kOk);
      seen.boxesWhileWaiting = boxes_->Shown().size();
      QTest::keyClick(dialog_.ControlWidget(kQqEdit), Qt::Key_Return);
      seen.sentTwice = QTest::qWaitFor([&] { return first_.Requests().size() > 1; }, 500);
      QTest::keyClick(dialog_.Widget(), Qt::Key_Escape);
    });
    login_.Click(CDlgLoginIds::kSignUpButton);  // returns once the dialog is closed
    return seen;
  }

  // The second opening sends its own request; then the first request's answer (a failure)
  // comes, then the second's.
  struct SecondOpening {
    std::vector<std::u16string> fieldsOnOpening;
    bool okEnabledOnOpening = false;
    bool requested = false;
    bool lateBox = false;  // a box came for the first opening's answer
    bool ended = false;
    bool openAfterFailure = false;
    std::u16string accountAfterFailure;
  };
  SecondOpening SendAgainThenLetBothAnswer() {
    SecondOpening seen;
    Soon([&] {
      for (int field : {kAccountEdit, kPasswordEdit, kConfirmationEdit, kQqEdit, kShopPageEdit}) {
        seen.fieldsOnOpening.push_back(dialog_.Text(field));
      }
      seen.okEnabledOnOpening = dialog_.IsEnabled(ui::kOk);
      UseService(second_.BaseUrl(), second_.BaseUrl());
      Fill(dialog_, WithAccount(u"13700000009"));
      dialog_.Click(ui::kOk);
      seen.requested = WaitFor([&] { return second_.Requests().size() == 1; });
      first_.Stop();
      seen.lateBox = QTest::qWaitFor([&] { return !boxes_->Shown().empty(); }, 1500);
      second_.Stop();
      seen.ended = WaitForAnswer(dialog_, *boxes_);
      seen.openAfterFailure = dialog_.IsVisible();
      seen.accountAfterFailure = dialog_.Text(kAccountEdit);
      dialog_.EndDialog(ui::kCancel);
    });
    login_.Click(CDlgLoginIds::kSignUpButton);
    return seen;
  }

  ScriptedHttpServer& first_ = KeptServer();
  ScriptedHttpServer& second_ = KeptServer();
  std::optional<MessageBoxes> boxes_;
  CDlgLogin& login_ = TestScope::Keep<CDlgLogin>();
  CDlgSignUp& dialog_ = login_.SignUp();
};

TEST_F(SilentSignUp, NeitherBlocksNorReachesALaterOpening) {
  FirstOpening first = SendThenCloseWhileSilent();
  EXPECT_TRUE(first.waited);
  EXPECT_FALSE(first.okEnabledWhileWaiting);
  EXPECT_EQ(first.boxesWhileWaiting, 0u);
  EXPECT_FALSE(first.sentTwice);
  EXPECT_FALSE(dialog_.IsVisible());

  SecondOpening second = SendAgainThenLetBothAnswer();
  EXPECT_EQ(second.fieldsOnOpening, std::vector<std::u16string>(5)) << "the opening starts empty";
  EXPECT_TRUE(second.okEnabledOnOpening);
  EXPECT_TRUE(second.requested);
  EXPECT_FALSE(second.lateBox) << "the first opening's answer was reported";
  EXPECT_TRUE(second.ended);
  EXPECT_TRUE(second.openAfterFailure);
  EXPECT_EQ(second.accountAfterFailure, u"13700000009");
  EXPECT_EQ(boxes_->Texts(), std::vector<std::u16string>{std::u16string(kOther)});
  EXPECT_EQ(first_.Requests().size(), 1u);
  EXPECT_EQ(second_.Requests().size(), 1u);
}

// The member closed the dialog before the answer came. An account made is still reported, in a
// box of its own that names it, also while the dialog is open again: untold, the member would try
// again and hear that it exists.
TEST_F(SignUpTest, AnAccountMadeAfterTheDialogClosedIsReported) {
  UseDemoService();
  MessageBoxes boxes;
  auto& login = TestScope::Keep<CDlgLogin>();
  login.CreateModeless(nullptr);
  CDlgSignUp& dialog = login.SignUp();
  const struct {
    std::u16string account;
    bool openAgain;  // else the dialog stays closed
  } cases[] = {{u"13700000006", false}, {u"13700000007", true}};
  std::vector<std::u16string> told;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.openAgain);
    const std::size_t before = boxes.Shown().size();
    auto answered = [&] { return boxes.Shown().size() > before; };
    // Closed in the same turn as the click, before any answer can be handled.
    Soon([&] {
      Fill(dialog, WithAccount(c.account));
      dialog.Click(ui::kOk);
      QTest::keyClick(dialog.Widget(), Qt::Key_Escape);
    });
    login.Click(CDlgLoginIds::kSignUpButton);
    EXPECT_FALSE(answered());
    if (c.openAgain) {
      Soon([&] {
        EXPECT_TRUE(WaitFor(answered));
        dialog.EndDialog(ui::kCancel);
      });
      login.Click(CDlgLoginIds::kSignUpButton);
    } else {
      EXPECT_TRUE(WaitFor(answered));
    }
    told.push_back(u"帐号 " + c.account + u" 已注册成功，你现在可以登录了。");
    EXPECT_EQ(boxes.Texts(), told);
    EXPECT_TRUE(StoredMember(c.account, u"pass12").has_value());
  }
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
