#include "app/CDlgCheckVersion.h"

#include <utility>

#include "net/AnswerReaders.h"
#include "net/ServiceApi.h"
#include "net/TextHelpers.h"
#include "platform/sys/FileVersion.h"
#include "platform/sys/OwnProgram.h"
#include "platform/sys/ProgramStart.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "res/CDlgCheckVersionTemplate.h"
#include "session/AppSettings.h"
#include "session/Messages.h"

namespace korvana {

namespace {

constexpr std::u16string_view kUpdaterFileName = u"korvana-updater";

std::filesystem::path& UpdaterPathOverride() {
  static std::filesystem::path path;
  return path;
}

std::u16string LocalVersion() { return Utf8ToWide(sys::FormatFileVersion(sys::OwnFileVersion())); }

}  // namespace

void CDlgCheckVersion::CheckVersion(const ui::WindowRef& dialog, const std::string& updateBase) {
  std::u16string local = LocalVersion();
  std::string answer;
  int status = Perform(api::GetVersionInfo(updateBase), answer);
  if (status == 200) {
    std::u16string published = ReadRootText(answer).value_or(u"");
    // Whole texts, letter case ignored: "1.0.0.05" and "1.0.0.5\n" are other versions.
    if (!EqualsIgnoringAsciiCase(local, published)) {
      dialog.Post(UM_VERSION_CHECKED, 0, kVersionDiffers);
    }
  } else {
    ui::ShowMessageBox(dialog, u"访问更新服务器失败，请稍后重试。");
    dialog.Post(UM_VERSION_CHECKED, 0, kUpdateServerDown);
  }
  dialog.Post(UM_VERSION_CHECKED, 0, kVersionEqual);
}

CDlgCheckVersion::CDlgCheckVersion() : ui::Window(kCDlgCheckVersionTemplate) {
  OnMessage(UM_VERSION_CHECKED,
            [this](ui::WParam, ui::LParam result) { return OnVersionChecked(result); });
}

std::filesystem::path CDlgCheckVersion::UpdaterPath() {
  if (!UpdaterPathOverride().empty()) return UpdaterPathOverride();
  return sys::OwnProgramFolder() / kUpdaterFileName;
}

void CDlgCheckVersion::SetUpdaterPathForTests(std::filesystem::path path) {
  UpdaterPathOverride() = std::move(path);
}

void CDlgCheckVersion::OnInitDialog() {
  ui::StartWorker([dialog = Ref(), updateBase = Settings().updateBaseUrl] {
    CheckVersion(dialog, updateBase);
  });
}

// Esc still ends the run, and with it the program; before a result has come it is the member's
// cancel, which the program's exit status tells apart from a server failure.
void CDlgCheckVersion::OnCancel() {
  if (!settled_) cancelledByMember_ = true;
  ui::Window::OnCancel();
}

// The worker always posts the "equal" result last, after a "differs" or "server down" it may
// have posted. The first of those two decides; the trailing "equal" must not turn a demanded
// update into a start of the main window, even while the question box is still open.
ui::LResult CDlgCheckVersion::OnVersionChecked(ui::LParam result) {
  if (settled_) return 0;
  settled_ = true;
  if (result == kVersionDiffers) OfferUpdate();
  EndDialog(static_cast<int>(result));
  return 0;
}

void CDlgCheckVersion::OfferUpdate() {
  int answer = ui::ShowMessageBox(this, u"检测到新版本，软件必须更新才能继续使用，点击确定继续。",
                                  u"自动更新", ui::MessageBoxButtons::OkCancel);
  if (answer != ui::kOk) {
    outcome_ = UpdateOutcome::kDeclined;
    return;
  }
  if (!sys::StartProgram(UpdaterPath())) {
    outcome_ = UpdateOutcome::kUpdaterFailed;
    ui::ShowMessageBox(this, u"启动自动更新程序失败，请尝试手动更新。");
    return;
  }
  outcome_ = UpdateOutcome::kUpdaterStarted;
}

}  // namespace korvana
