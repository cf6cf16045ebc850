#include "account/CDlgSignUp.h"

#include <algorithm>
#include <string_view>

#include "net/ServiceApi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "res/CDlgSignUpTemplate.h"
#include "session/AppSettings.h"

namespace korvana {

using namespace CDlgSignUpIds;

namespace {

constexpr std::size_t kAccountLength = 11;
constexpr std::size_t kMinPasswordLength = 6;

// Characters as the member counts them: a surrogate pair is one.
std::size_t CharacterCount(std::u16string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char16_t c) { return c < 0xDC00 || c > 0xDFFF; }));
}

}  // namespace

CDlgSignUp::CDlgSignUp() : ui::Window(kCDlgSignUpTemplate) {
  OnMessage(kAnsweredMessage, [this](ui::WParam request, ui::LParam status) {
    return OnAnswered(request, static_cast<int>(status));
  });
}

// Each opening builds the dialog afresh: empty fields, "注册" enabled, no request awaited.
void CDlgSignUp::OnInitDialog() { awaited_ = 0; }

// "注册" stays disabled until the answer has been reported, so a second Enter sends nothing.
void CDlgSignUp::OnOk() {
  if (awaited_ != 0) return;
  ReadFields();
  if (!FieldsAreAcceptable()) return;
  Enable(ui::kOk, false);
  awaited_ = ++lastRequest_;
  sentAccounts_[awaited_] = account_;
  ui::StartWorker(
      [window = Ref(), request = awaited_,
       signUp = api::SignUp(Settings().apiBaseUrl, account_, password_, qq_, shopPage_)] {
        std::string unused;  // the service's answer to a POST is not read
        int status = Perform(signUp, unused);
        window.Post(kAnsweredMessage, request, status);
      });
}

void CDlgSignUp::OnCancel() {
  awaited_ = 0;
  ui::Window::OnCancel();
}

ui::LResult CDlgSignUp::OnAnswered(ui::WParam request, int status) {
  auto sent = sentAccounts_.extract(request);
  const std::u16string account = sent ? std::move(sent.mapped()) : std::u16string();
  if (request != awaited_) {
    // Untold, the member would try again and hear that the account exists.
    if (status == 200) ReportLateSignUp(account);
    return 0;
  }
  awaited_ = 0;
  ReportStatus(status);
  Enable(ui::kOk, true);
  return 0;
}

void CDlgSignUp::ReadFields() {
  password_ = Text(kPasswordEdit);
  account_ = Text(kAccountEdit);
  confirmation_ = Text(kConfirmationEdit);
  qq_ = Text(kQqEdit);
  shopPage_ = Text(kShopPageEdit);
}

// The confirmation must be the password exactly: a confirmation that differed in letter case
// would register a password the member did not type twice.
bool CDlgSignUp::FieldsAreAcceptable() {
  if (account_.size() != kAccountLength) {
    ui::ShowMessageBox(this, u"请认真填写 11 位手机号码，诸多服务将依赖手机号码确认身份。");
    return false;
  }
  if (CharacterCount(password_) < kMinPasswordLength) {
    ui::ShowMessageBox(this, u"密码至少需要 6 个字符，请重新输入。");
    return false;
  }
  if (password_ != confirmation_) {
    ui::ShowMessageBox(this, u"两次输入的密码不一致，请重新输入。");
    return false;
  }
  return true;
}

// After a failure the dialog stays open with what the member typed.
void CDlgSignUp::ReportStatus(int status) {
  switch (status) {
    case 200:
      ui::ShowMessageBox(this, u"注册成功，你现在可以登录了。");
      ui::Window::OnOk();
      return;
    case 400:
      ui::ShowMessageBox(this, u"注册失败，缺少必填项。");
      return;
    case 409:
      ui::ShowMessageBox(this, u"注册失败，该用户已经存在。");
      return;
    default:
      ui::ShowMessageBox(this, u"注册失败，若此问题一直存在，请联系技术支持。");
      return;
  }
}

// Over the dialog when it is open again, else over the main window.
void CDlgSignUp::ReportLateSignUp(const std::u16string& account) {
  ui::ShowMessageBox(this, u"帐号 " + account + u" 已注册成功，你现在可以登录了。");
}

}  // namespace korvana
