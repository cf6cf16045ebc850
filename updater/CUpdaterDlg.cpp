/*
 * Shows a download's progress in a window while a worker does the download, then starts the
 * downloaded program. The constructor ties the done, failed and progress messages to handlers, and
 * OnInitDialog starts the worker. The mailbox is shared by both sides and carries the cancel
 * request.
 */
#include "updater/CUpdaterDlg.h"

#include "platform/sys/ProgramStart.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Worker.h"
#include "res/CUpdaterDlgTemplate.h"
#include "updater/DownloadMailbox.h"
#include "updater/MainProgramDownload.h"
#include "updater/UpdaterMessages.h"

namespace korvana {

CUpdaterDlg::CUpdaterDlg(UpdaterSettings settings, std::filesystem::path folder)
    : ui::Window(kCUpdaterDlgTemplate),
      settings_(std::move(settings)),
      folder_(std::move(folder)),
      mailbox_(std::make_shared<DownloadMailbox>(Ref())) {
  OnMessage(UM_DOWNLOAD_DONE, [this](ui::WParam, ui::LParam) { return OnDownloadDone(); });
  OnMessage(UM_DOWNLOAD_FAILED, [this](ui::WParam, ui::LParam) { return OnDownloadFailed(); });
  OnMessage(UM_DOWNLOAD_PROGRESS,
            [this](ui::WParam percent, ui::LParam) { return OnDownloadProgress(percent); });
}

CUpdaterDlg::~CUpdaterDlg() = default;

void CUpdaterDlg::OnInitDialog() {
  SetIcon(":/icon/korvana.ico");
  // Matches the percent that OnDownloadProgress sets unscaled: 42 puts the bar at 42.
  SetProgressRange(kUpdaterProgress, 0, 100);
  // Captures copies and a shared mailbox, not `this`, so the worker does not depend on the
  // window's lifetime.
  ui::StartWorker([mailbox = mailbox_, settings = settings_, folder = folder_] {
    MainProgramDownload(mailbox, settings, folder).Run();
  });
}

// Enter must not end the window while the download runs.
void CUpdaterDlg::OnOk() {}

void CUpdaterDlg::OnCancel() {
  // Tells the worker to stop before the window closes.
  mailbox_->Cancel();
  ui::Window::OnCancel();
}

// By its absolute path in this folder: only the program just put in place may run.
ui::LResult CUpdaterDlg::OnDownloadDone() {
  // A failed start is shown to the user, and the window closes either way.
  if (!sys::StartProgram(folder_ / MainProgramDownload::kMainProgramName)) {
    ui::ShowMessageBox(kStartFailed);
  }
  EndDialog(0);
  return 0;
}

ui::LResult CUpdaterDlg::OnDownloadFailed() {
  EndDialog(0);
  return 0;
}

ui::LResult CUpdaterDlg::OnDownloadProgress(ui::WParam percent) {
  SetProgressPos(kUpdaterProgress, static_cast<int>(percent));
  return 0;
}

}  // namespace korvana
