/*
 * Runs the start-up in sequence and turns its end into an exit status. InitInstance runs the
 * version check first and builds the rest only if that lets it go on, then stays in the main
 * window's modal run. ExitCode reads the stored end code and the check dialog, which is kept for
 * that.
 */
#include "app/CKorvanaApp.h"

#include <cstdio>
#include <string>

#include "app/AppTray.h"
#include "app/CDlgCheckVersion.h"
#include "app/CKorvanaDlg.h"
#include "chat/ChatAlerts.h"
#include "platform/sys/DataFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DesktopNotifier.h"
#include "session/Session.h"

namespace korvana {

CKorvanaApp::CKorvanaApp() { Session::Instance().SetDataFolder(sys::DataFolder().u16string()); }

// Reached only in tests; the program itself ends without destroying anything.
CKorvanaApp::~CKorvanaApp() = default;

int CKorvanaApp::InitInstance() {
  ui::Application::RegisterForRestart();
  versionCheck_ = std::make_unique<CDlgCheckVersion>();
  int result = versionCheck_->RunModal();
  checkResult_ = result;
  // Esc during the check also ends here, as its code equals kUpdateServerDown.
  if (result == CDlgCheckVersion::kVersionDiffers ||
      result == CDlgCheckVersion::kUpdateServerDown) {
    return result;
  }
  ui::Application::ApplySkin();
  notifier_ = std::make_unique<ui::DesktopNotifier>();
  chatAlerts_ = std::make_unique<ChatAlerts>(notifier_.get());
  mainWindow_ = std::make_unique<CKorvanaDlg>();
  ui::Application::SetMainWindow(mainWindow_.get());
  tray_ = std::make_unique<AppTray>(*mainWindow_, *chatAlerts_);
  // Set before the run: the window's OnInitDialog hooks the hall's first load only if a report is
  // there.
  if (reportWhenReady_) {
    mainWindow_->ReportWhenHallReady([](const std::string& line) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    });
  }
  mainWindow_->RunModal();
  return result;
}

int CKorvanaApp::ExitCode() const {
  // Asked first: by end code alone, Esc would give 13 instead of 14.
  if (versionCheck_ != nullptr && versionCheck_->CancelledByMember()) return kExitCheckCancelled;
  if (checkResult_ == CDlgCheckVersion::kUpdateServerDown) return kExitUpdateServerDown;
  if (checkResult_ != CDlgCheckVersion::kVersionDiffers) return kExitClosed;
  switch (versionCheck_->Outcome()) {
    case CDlgCheckVersion::UpdateOutcome::kUpdaterStarted:
      return kExitUpdateStarted;
    case CDlgCheckVersion::UpdateOutcome::kUpdaterFailed:
      return kExitUpdaterFailed;
    case CDlgCheckVersion::UpdateOutcome::kDeclined:
    case CDlgCheckVersion::UpdateOutcome::kNone:
      break;
  }
  return kExitUpdateDeclined;
}

}  // namespace korvana
