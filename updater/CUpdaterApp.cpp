/*
 * Builds the updater window from the loaded settings and the program's own folder, makes it the
 * main window, then runs it modally.
 */
#include "updater/CUpdaterApp.h"

#include "platform/sys/OwnProgram.h"
#include "platform/ui/Application.h"

namespace korvana {

CUpdaterApp::CUpdaterApp() = default;

CUpdaterApp::~CUpdaterApp() = default;

bool CUpdaterApp::InitInstance() {
  dialog_ = std::make_unique<CUpdaterDlg>(LoadUpdaterSettings(), sys::OwnProgramFolder());
  ui::Application::SetMainWindow(dialog_.get());
  dialog_->RunModal();
  return false;
}

}  // namespace korvana
