#pragma once

// What the download worker and the Updater dialog share. The worker reaches the dialog only
// through Post, to the dialog's handle, which goes nowhere once the dialog has gone; Cancel (Esc,
// the close box) takes the temporary file away and keeps the worker from putting anything in place
// afterwards.
//
// The lock guards these few fields, the queueing of a post and the final rename alone, never an
// open, a write or a flush of the download: Cancel runs on the UI thread, which must never wait
// on the disk or the network.

#include <filesystem>
#include <functional>
#include <mutex>

#include "platform/ui/WindowRef.h"

namespace korvana {

class DownloadMailbox {
 public:
  explicit DownloadMailbox(ui::WindowRef dialog);

  void Post(unsigned message, ui::WParam wParam = 0);
  bool Cancelled() const;

  // Worker: the temporary file now exists at `path`, for Cancel to remove. False when the
  // download was cancelled meanwhile; the worker then removes the file itself.
  bool Adopt(std::filesystem::path temporaryFile);

  // Worker: runs `step` unless the download was cancelled; false when cancelled or when the step
  // failed. Cancel waits for a step that has begun, so the step must be short and never block:
  // the rename that puts the program in place, nothing that opens or writes a file.
  bool RunUnlessCancelled(const std::function<bool()>& step);

  // UI thread: the dialog ends early. Removes the temporary file; the worker stops at its next
  // step and replaces nothing.
  void Cancel();

 private:
  mutable std::mutex lock_;
  const ui::WindowRef dialog_;
  std::filesystem::path temporaryFile_;
  bool cancelled_ = false;
};

}  // namespace korvana
