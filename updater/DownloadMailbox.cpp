#include "updater/DownloadMailbox.h"

namespace korvana {

DownloadMailbox::DownloadMailbox(ui::Window* dialog, std::filesystem::path temporaryFile)
    : dialog_(dialog), temporaryFile_(std::move(temporaryFile)) {}

void DownloadMailbox::Post(unsigned message, ui::WParam wParam) {
  std::lock_guard guard(lock_);
  if (dialog_ != nullptr && !cancelled_) dialog_->Post(message, wParam, 0);
}

bool DownloadMailbox::Cancelled() const {
  std::lock_guard guard(lock_);
  return cancelled_;
}

bool DownloadMailbox::RunUnlessCancelled(const std::function<bool()>& step) {
  std::lock_guard guard(lock_);
  return !cancelled_ && step();
}

void DownloadMailbox::Cancel() {
  std::lock_guard guard(lock_);
  if (cancelled_) return;
  cancelled_ = true;
  dialog_ = nullptr;
  std::error_code ignored;
  std::filesystem::remove(temporaryFile_, ignored);
}

void DownloadMailbox::Close() {
  std::lock_guard guard(lock_);
  dialog_ = nullptr;
}

}  // namespace korvana
