#include "tasks/CDlgTaskEdit.h"

#include <optional>
#include <string>
#include <utility>

#include "net/ServiceApi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "res/CDlgTaskEditTemplate.h"
#include "res/CKorvanaDlgTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"
#include "session/Session.h"

namespace korvana {

using namespace CDlgTaskEditIds;

CDlgTaskEdit::CDlgTaskEdit() : ui::Window(kCDlgTaskEditTemplate) {}

// The main window writes the member's name here once the login succeeds.
void CDlgTaskEdit::OnInitDialog() { SetText(kPublisherField, u"你还未登录."); }

// The button goes off here, before the worker runs: the second click of a quick double click
// then finds it disabled and the task is published once.
void CDlgTaskEdit::OnOk() {
  if (Session::Instance().Token().empty()) {
    ui::SendToMainWindow(UM_NEED_LOGIN);
    return;
  }
  Enable(ui::kOk, false);
  ui::StartWorker([page = Ref()] { PublishTask(page); });
}

// The fields keep their texts whatever happens, so the member can correct them and send again.
// A page that has gone publishes nothing.
void CDlgTaskEdit::PublishTask(const ui::WindowRef& page) {
  std::optional<std::u16string> price = page.Text(kPriceField);
  std::optional<std::u16string> note = page.Text(kRequirementField);
  if (!price || !note) return;
  if (price->empty() || note->empty()) {
    ui::ShowMessageBox(u"请填写价格和描述。");
  } else {
    std::string answer;
    ReportPublication(Perform(api::PublishTask(Settings().apiBaseUrl, Session::Instance().Token(),
                                               std::move(*price), std::move(*note)),
                              answer));
  }
  page.Enable(ui::kOk, true);
}

// After a publication the member is taken to the task hall as by a click on its button, which
// also reloads the hall. Posted: the main window switches once this worker has moved on.
void CDlgTaskEdit::ReportPublication(int status) {
  if (status == 200) {
    ui::ShowMessageBox(u"任务保存成功，现在将带你进入接单大厅。");
    ui::Application::MainWindowRef().PostClick(CKorvanaDlgIds::kTaskHallButton);
  } else if (status == 403) {
    ui::ShowMessageBox(u"你没有权限进行此操作。");
  } else {
    ui::ShowMessageBox(u"未知错误。");
  }
}

}  // namespace korvana
