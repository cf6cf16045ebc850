#include "updater/MainProgramDownload.h"

#include <curl/curl.h>
#include <unistd.h>

#include <thread>

#include "platform/sys/SignatureCheck.h"
#include "platform/ui/MessageBox.h"
#include "updater/UpdaterMessages.h"

namespace korvana {
namespace {

namespace fs = std::filesystem;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// The program is complete on disk before it gets its name: a crash after the rename must not
// leave a "korvana" whose blocks never reached the disk.
bool SyncToDisk(const fs::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool synced = ::fsync(::fileno(file)) == 0;
  return std::fclose(file) == 0 && synced;
}

}  // namespace

MainProgramDownload::MainProgramDownload(std::shared_ptr<DownloadMailbox> mailbox,
                                         UpdaterSettings settings, fs::path folder)
    : mailbox_(std::move(mailbox)),
      settings_(std::move(settings)),
      temporaryPath_(folder / kTemporaryFileName),
      targetPath_(folder / kMainProgramName) {}

MainProgramDownload::~MainProgramDownload() {
  if (file_ != nullptr) std::fclose(file_);
}

int MainProgramDownload::Percent(std::int64_t received, std::int64_t total) {
  if (total <= 0) return -1;
  if (received >= total) return 100;
  return static_cast<int>(received * 100 / total);
}

void MainProgramDownload::Run() {
  if (!mailbox_->RunUnlessCancelled([this] { return CreateTemporaryFile(); })) {
    Fail(kTemporaryFileFailed);
    return;
  }
  bool transferred = Transfer();
  if (!CloseTemporaryFile() || !transferred) {
    Discard();
    Fail(kNetworkFailed);
    return;
  }
  std::optional<std::size_t> programSize = VerifiedProgramSize();
  if (!programSize) {
    Discard();
    Fail(kNetworkFailed);
    return;
  }
  if (!mailbox_->RunUnlessCancelled([&] { return PutInPlace(*programSize); })) {
    Discard();
    Fail(kReplaceFailed);
    return;
  }
  mailbox_->Post(UM_DOWNLOAD_DONE);
}

bool MainProgramDownload::CreateTemporaryFile() {
  file_ = std::fopen(temporaryPath_.c_str(), "wb");
  return file_ != nullptr;
}

bool MainProgramDownload::Transfer() {
  EasyHandle handle(curl_easy_init());
  if (!handle) return false;
  CURL* curl = handle.get();
  transfer_ = curl;
  std::string url = settings_.DownloadUrl();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, settings_.lowSpeedTimeSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(settings_.maxDownloadBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  CURLcode result = curl_easy_perform(curl);
  transfer_ = nullptr;
  if (result != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  return status == 200;
}

// -1 while the server has not said how long the program is, or never says it.
std::int64_t MainProgramDownload::AnnouncedLength() const {
  curl_off_t length = -1;
  if (curl_easy_getinfo(transfer_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
    return -1;
  }
  return length;
}

// libcurl's size limit acts only on an announced length; a body without one is stopped here.
// Returning less than given ends the transfer with an error.
std::size_t MainProgramDownload::Write(char* data, std::size_t size, std::size_t count,
                                       void* self) {
  auto* download = static_cast<MainProgramDownload*>(self);
  const std::size_t bytes = size * count;
  if (bytes > download->settings_.maxDownloadBytes - download->received_) return 0;
  if (std::fwrite(data, 1, bytes, download->file_) != bytes) return 0;
  download->received_ += bytes;
  // libcurl reads on while the socket has data, up to a megabyte and more, before it calls the
  // progress function again; a download paced by the writes would leave the bar standing still
  // for that long, so each write moves the bar itself.
  download->ShowProgress(static_cast<std::int64_t>(download->received_),
                         download->AnnouncedLength());
  download->KeepToSpeedLimit();
  return bytes;
}

// libcurl's own receive limit lets a download that fits in the socket buffers through at once;
// pacing the writes holds the limit whatever the size.
void MainProgramDownload::KeepToSpeedLimit() {
  if (settings_.maxBytesPerSecond == 0) return;
  if (received_ == 0 || started_ == std::chrono::steady_clock::time_point{}) {
    started_ = std::chrono::steady_clock::now();
  }
  auto due =
      started_ + std::chrono::microseconds(received_ * 1000000 / settings_.maxBytesPerSecond);
  std::this_thread::sleep_until(due);
}

// libcurl calls this at least once a second, also while nothing arrives, so a cancel ends even a
// silent transfer promptly.
int MainProgramDownload::Progress(void* self, std::int64_t total, std::int64_t received,
                                  std::int64_t, std::int64_t) {
  auto* download = static_cast<MainProgramDownload*>(self);
  if (download->mailbox_->Cancelled()) return 1;
  download->ShowProgress(received, total);
  return 0;
}

// The bar only ever moves forward, and only when the position changes.
void MainProgramDownload::ShowProgress(std::int64_t received, std::int64_t total) {
  int percent = Percent(received, total);
  if (percent <= shownPercent_) return;
  shownPercent_ = percent;
  mailbox_->Post(UM_DOWNLOAD_PROGRESS, static_cast<ui::WParam>(percent));
}

bool MainProgramDownload::CloseTemporaryFile() {
  bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

std::optional<std::size_t> MainProgramDownload::VerifiedProgramSize() const {
  std::optional<sys::SignPublicKey> key = sys::ParseSignPublicKey(settings_.releasePublicKey);
  if (!key || settings_.releasePublicKey.size() != 64) return std::nullopt;
  return sys::VerifySignedFile(temporaryPath_, *key);
}

// The trailer comes off, the executable bit goes on, and only then does the file take the
// program's name, in one rename within the folder.
bool MainProgramDownload::PutInPlace(std::size_t programSize) {
  std::error_code error;
  fs::resize_file(temporaryPath_, programSize, error);
  if (error) return false;
  fs::permissions(temporaryPath_,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  if (error || !SyncToDisk(temporaryPath_)) return false;
  fs::rename(temporaryPath_, targetPath_, error);
  return !error;
}

void MainProgramDownload::Discard() {
  std::error_code ignored;
  fs::remove(temporaryPath_, ignored);
}

// A cancelled download ends quietly: the member asked for it.
void MainProgramDownload::Fail(std::u16string_view message) {
  if (mailbox_->Cancelled()) return;
  ui::ShowMessageBox(message);
  mailbox_->Post(UM_DOWNLOAD_FAILED);
}

}  // namespace korvana
