#pragma once

// What the download worker and the Updater dialog share. The worker reaches the dialog only
// through Post, which goes nowhere once the dialog has gone; Cancel (Esc, the close box) takes
// the temporary file away and keeps the worker from putting anything in place afterwards.

#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/ui/Window.h"

namespace korvana {

class DownloadMailbox {
 public:
  DownloadMailbox(ui::Window* dialog, std::filesystem::path temporaryFile);

  void Post(unsigned message, ui::WParam wParam = 0);
  bool Cancelled() const;

  // Runs a file step of the worker unless the download was cancelled; false when cancelled or
  // when the step failed. Cancel waits for a step that has begun, so a cancel never comes between
  // creating the temporary file and its removal, or in the middle of the replacement.
  bool RunUnlessCancelled(const std::function<bool()>& step);

  // UI thread: the dialog ends early. Removes the temporary file; the worker stops at its next
  // step and replaces nothing.
  void Cancel();
  // UI thread: the dialog is about to be destroyed.
  void Close();

 private:
  mutable std::mutex lock_;
  ui::Window* dialog_;
  std::filesystem::path temporaryFile_;
  bool cancelled_ = false;
};

}  // namespace korvana
