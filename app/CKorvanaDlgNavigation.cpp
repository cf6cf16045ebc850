#include "app/CKorvanaDlg.h"
#include "platform/ui/MessageBox.h"
#include "res/CDlgTaskEditTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {

using namespace CKorvanaDlgIds;

void CKorvanaDlg::RegisterNavigation() {
  OnCommand(kTaskHallButton, [this] { ShowTaskHall(); });
  OnCommand(kPublishButton, [this] { ShowPublishPage(); });
  OnCommand(kTaskManagementButton, [this] { ShowTaskManagement(); });
  OnCommand(kPersonalCentreButton, [this] { ShowPersonalCentre(); });
  OnCommand(kLoginButton, [this] { ShowLoginWindow(); });
  OnMessage(UM_NEED_LOGIN, [this](ui::WParam, ui::LParam) { return OnNeedLogin(); });
  OnMessage(UM_LOGGED_IN, [this](ui::WParam, ui::LParam) { return OnLoggedIn(); });
  OnMessage(UM_SHOW_WAIT, [this](ui::WParam unasked, ui::LParam) { return OnShowWait(unasked); });
  OnMessage(UM_HIDE_WAIT, [this](ui::WParam, ui::LParam) { return OnHideWait(); });
}

// The login button is never drawn pressed, so it is not among these. A page not built yet has
// nothing to hide.
void CKorvanaDlg::HidePages() {
  room_.Hide();
  taskEdit_.Hide();
  taskList_.Hide();
  user_.Hide();
  for (int button :
       {kTaskHallButton, kPublishButton, kTaskManagementButton, kPersonalCentreButton}) {
    SetChecked(button, false);
  }
}

// Also when the hall is shown already: the button doubles as a reload.
void CKorvanaDlg::ShowTaskHall() {
  HidePages();
  room_.Show();
  room_.Send(UM_REFRESH);
  SetChecked(kTaskHallButton, true);
}

void CKorvanaDlg::ShowPublishPage() {
  HidePages();
  Built(taskEdit_).Show();
  SetChecked(kPublishButton, true);
}

void CKorvanaDlg::ShowTaskManagement() {
  if (Session::Instance().Token().empty()) {
    Send(UM_NEED_LOGIN);
    return;
  }
  HidePages();
  Built(taskList_).Show();
  SetChecked(kTaskManagementButton, true);
  taskList_.Send(UM_REFRESH);
}

void CKorvanaDlg::ShowPersonalCentre() {
  if (Session::Instance().Token().empty()) {
    Send(UM_NEED_LOGIN);
    return;
  }
  HidePages();
  Built(user_).Show();
  SetChecked(kPersonalCentreButton, true);
}

void CKorvanaDlg::ShowLoginWindow() {
  login_.Show();
  login_.CenterOver(*this);
}

// The page shown so far stays shown; the member logs in over it.
ui::LResult CKorvanaDlg::OnNeedLogin() {
  ui::ShowMessageBox(u"权限不足，请先登录再进行该操作。");
  ShowLoginWindow();
  return 0;
}

// There is no logout: the login button stays disabled for the rest of the run.
// The publish page and the personal centre are handed the member's name and profile now, so
// they are built now if they were not yet.
ui::LResult CKorvanaDlg::OnLoggedIn() {
  Built(taskEdit_).SetText(CDlgTaskEditIds::kPublisherField, Session::Instance().UserName());
  login_.Hide();
  BuildPage(user_);
  StartProfileFetch();
  Enable(kLoginButton, false);
  return 0;
}

// Read out to a screen reader only for a request the member made: the hall's refresh every
// minute must not interrupt what is being read.
ui::LResult CKorvanaDlg::OnShowWait(ui::WParam unasked) {
  loading_.SetAlert(unasked != kUnasked);
  loading_.Show();
  loading_.CenterOver(*this);
  return 0;
}

// Not counted: the first hide ends the wait, whatever else still runs.
ui::LResult CKorvanaDlg::OnHideWait() {
  loading_.Hide();
  return 0;
}

}  // namespace korvana
