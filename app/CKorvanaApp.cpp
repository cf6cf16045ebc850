#include "app/CKorvanaApp.h"

#include "app/CDlgCheckVersion.h"
#include "app/CKorvanaDlg.h"
#include "app/Session.h"
#include "platform/sys/DataFolder.h"
#include "platform/ui/Application.h"

namespace korvana {

CKorvanaApp::CKorvanaApp() { Session::Instance().SetDataFolder(sys::DataFolder().u16string()); }

// Reached only in tests; the program itself ends without destroying anything.
CKorvanaApp::~CKorvanaApp() = default;

int CKorvanaApp::InitInstance() {
  ui::Application::RegisterForRestart();
  versionCheck_ = std::make_unique<CDlgCheckVersion>();
  int result = versionCheck_->RunModal();
  if (result == CDlgCheckVersion::kVersionDiffers ||
      result == CDlgCheckVersion::kUpdateServerDown) {
    return result;
  }
  ui::Application::ApplySkin();
  mainWindow_ = std::make_unique<CKorvanaDlg>();
  ui::Application::SetMainWindow(mainWindow_.get());
  if (reportWhenReady_) mainWindow_->ReportWhenHallReady();
  mainWindow_->RunModal();
  return result;
}

}  // namespace korvana
