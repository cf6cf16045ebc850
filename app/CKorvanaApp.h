#pragma once

#include <memory>

namespace ui {
class DesktopNotifier;
}

namespace korvana {

class AppTray;
class CDlgCheckVersion;
class CKorvanaDlg;
class ChatAlerts;

// The program's exit status, for scripts and desktop launchers (`korvana --help` lists them).
inline constexpr int kExitClosed = 0;             // the main window ran and was closed
inline constexpr int kExitUpdateStarted = 10;     // another version: the Updater was started
inline constexpr int kExitUpdateDeclined = 11;    // another version: the member declined
inline constexpr int kExitUpdaterFailed = 12;     // another version: no Updater could start
inline constexpr int kExitUpdateServerDown = 13;  // the update server did not answer
inline constexpr int kExitCheckCancelled = 14;    // the member ended the version check (Esc)

// The client's start-up: data folder, version check (in the plain system look), then the skin
// and the main window. When InitInstance returns the program is to end at once: workers are
// never joined. Destroying the windows is safe (their workers hold handles), and tests do.
class CKorvanaApp {
 public:
  // Prepares the data folder and keeps it in the Session; a failure to create it is left for
  // its later users to meet.
  CKorvanaApp();
  ~CKorvanaApp();
  CKorvanaApp(const CKorvanaApp&) = delete;
  CKorvanaApp& operator=(const CKorvanaApp&) = delete;

  // Returns the version check's end code; 0 also means the main window ran and was closed.
  int InitInstance();

  // The exit status for the end InitInstance came to.
  int ExitCode() const;

  // See CKorvanaDlg::ReportWhenHallReady.
  void SetReportWhenReady(bool report) { reportWhenReady_ = report; }

  // Null until the version check has let the start-up go on.
  CKorvanaDlg* MainDialog() const { return mainWindow_.get(); }

 private:
  // Declared in the order they may go: the tray before the main window, the chat windows
  // before what they report to.
  std::unique_ptr<ui::DesktopNotifier> notifier_;
  std::unique_ptr<ChatAlerts> chatAlerts_;
  std::unique_ptr<CDlgCheckVersion> versionCheck_;
  std::unique_ptr<CKorvanaDlg> mainWindow_;
  std::unique_ptr<AppTray> tray_;
  bool reportWhenReady_ = false;
  int checkResult_ = 0;
};

}  // namespace korvana
