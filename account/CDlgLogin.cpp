#include "account/CDlgLogin.h"

#include <optional>
#include <utility>

#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "res/CDlgLoginTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {

using namespace CDlgLoginIds;

namespace {

// A login counts only with a token: an answer without one (or no XML at all) would show a member
// as logged in whom every page then refuses.
std::optional<LoginAnswer> SuccessfulLogin(int status, const std::string& answer) {
  if (status != 200) return std::nullopt;
  std::optional<LoginAnswer> login = ReadLoginAnswer(answer);
  if (!login || login->token.empty()) return std::nullopt;
  return login;
}

}  // namespace

CDlgLogin::CDlgLogin() : ui::Window(kCDlgLoginTemplate) {
  OnCommand(kSubmitButton, [this] { StartLogin(); });
  OnCommand(kSignUpButton, [this] { RunSignUp(); });
}

void CDlgLogin::OnInitDialog() { LoadRememberedProfile(); }

void CDlgLogin::LoadRememberedProfile() {
  profile_ = RememberedProfile::InDataFolder(Session::Instance().DataFolder());
  if (!profile_.Exists()) return;
  SetChecked(kRememberBox, true);
  std::optional<RememberedLogin> remembered = profile_.Read();
  if (!remembered) return;
  SetText(kAccountEdit, remembered->account);
  SetText(kPasswordEdit, remembered->password);
}

// Nothing is checked before the request: the service's answer decides. The profile is written
// (or deleted) before that answer, so a failed login still remembers what was typed.
void CDlgLogin::StartLogin() {
  account_ = Text(kAccountEdit);
  password_ = Text(kPasswordEdit);
  RememberOrForget();
  Enable(kSubmitButton, false);
  ui::StartWorker([window = Ref(), account = account_, password = password_]() mutable {
    LogIn(window, std::move(account), std::move(password));
  });
}

// A profile that cannot be written or deleted does not stop the login.
void CDlgLogin::RememberOrForget() {
  if (IsChecked(kRememberBox)) {
    profile_.Write({account_, password_});
  } else {
    profile_.Forget();
  }
}

// The worker: the request, the Session, then the main window's three messages in their order.
void CDlgLogin::LogIn(const ui::WindowRef& window, std::u16string account,
                      std::u16string password) {
  std::string answer;
  int status = Perform(api::LogIn(Settings().apiBaseUrl, account, password), answer);
  if (std::optional<LoginAnswer> login = SuccessfulLogin(status, answer)) {
    Session::Instance().SetLogin(std::move(login->token), std::move(login->id), std::move(account));
    ui::SendToMainWindow(UM_LOGGED_IN);
    ui::SendToMainWindow(UM_START_MESSAGE_POLL);
    ui::SendToMainWindow(UM_ONLINE_COUNT_READY);
  } else {
    ui::ShowMessageBox(u"登录失败，请检查用户名和密码。");
  }
  window.Enable(kSubmitButton, true);
}

// Its result is not used: a new member logs in here afterwards.
void CDlgLogin::RunSignUp() { signUp_.RunModal(this); }

}  // namespace korvana
