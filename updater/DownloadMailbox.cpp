#include "updater/DownloadMailbox.h"

#include <utility>

namespace korvana {

DownloadMailbox::DownloadMailbox(ui::WindowRef dialog) : dialog_(std::move(dialog)) {}

// Queued under the lock, so that nothing is posted after a cancel; queueing never waits.
void DownloadMailbox::Post(unsigned message, ui::WParam wParam) {
  std::lock_guard guard(lock_);
  if (!cancelled_) dialog_.Post(message, wParam, 0);
}

bool DownloadMailbox::Cancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

bool DownloadMailbox::Adopt(std::filesystem::path temporaryFile) {
  std::lock_guard guard(lock_);
  if (cancelled_) return false;
  temporaryFile_ = std::move(temporaryFile);
  return true;
}

bool DownloadMailbox::RunUnlessCancelled(const std::function<bool()>& step) {
  std::lock_guard guard(lock_);
  return !cancelled_ && step();
}

// The removal happens outside the lock: the worker may hold it for the rename, and the file
// is removed by name, which never waits on what the file is.
void DownloadMailbox::Cancel() {
  std::filesystem::path temporaryFile;
  {
    std::lock_guard guard(lock_);
    if (cancelled_) return;
    cancelled_ = true;
    temporaryFile = std::move(temporaryFile_);
  }
  if (temporaryFile.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(temporaryFile, ignored);
}

}  // namespace korvana
