#pragma once

#include <filesystem>
#include <memory>

#include "platform/ui/Window.h"
#include "updater/UpdaterSettings.h"

namespace korvana {

class DownloadMailbox;

// The Updater's window: a bar that follows the download. Once the worker has put the new
// program in place the window starts it and ends; a failed download ends it after the worker's
// message. Esc and the close box end it at any time with nothing replaced. It always ends with 0,
// apart from a cancel (kCancel).
class CUpdaterDlg : public ui::Window {
 public:
  static constexpr std::u16string_view kStartFailed =
      u"启动程序失败，请尝试手动启动，如果问题一直存在，请至官网重新下载软件。";

  // `folder` holds the program to replace and receives the download: the Updater's own folder.
  CUpdaterDlg(UpdaterSettings settings, std::filesystem::path folder);
  ~CUpdaterDlg() override;

 protected:
  void OnInitDialog() override;
  void OnOk() override;
  void OnCancel() override;

 private:
  ui::LResult OnDownloadDone();
  ui::LResult OnDownloadFailed();
  ui::LResult OnDownloadProgress(ui::WParam percent);

  UpdaterSettings settings_;
  std::filesystem::path folder_;
  std::shared_ptr<DownloadMailbox> mailbox_;
};

}  // namespace korvana
