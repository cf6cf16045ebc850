#include "updater/MainProgramDownload.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>

#include "net/TransferOptions.h"
#include "platform/ui/MessageBox.h"
#include "updater/UpdaterMessages.h"

namespace korvana {
namespace {

namespace fs = std::filesystem;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

constexpr std::string_view kNameLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A name already in the folder is passed over, as the system's own temporary files do; this many
// in a row means something fills the folder on purpose.
constexpr int kNameAttempts = 100;

std::mutex testNameLock;
std::string testName;

std::string NewTemporaryFileName() {
  {
    std::lock_guard guard(testNameLock);
    if (!testName.empty()) return testName;
  }
  std::random_device random;
  std::uniform_int_distribution<std::size_t> letter(0, kNameLetters.size() - 1);
  std::string name(MainProgramDownload::kTemporaryFilePrefix);
  for (std::size_t i = 0; i < MainProgramDownload::kTemporaryFileRandomLetters; ++i) {
    name += kNameLetters[letter(random)];
  }
  return name;
}

}  // namespace

MainProgramDownload::MainProgramDownload(std::shared_ptr<DownloadMailbox> mailbox,
                                         UpdaterSettings settings, fs::path folder)
    : mailbox_(std::move(mailbox)),
      settings_(std::move(settings)),
      folderPath_(std::move(folder)) {}

int MainProgramDownload::Percent(std::int64_t received, std::int64_t total) {
  if (total <= 0) return -1;
  if (received >= total) return 100;
  return static_cast<int>(received * 100 / total);
}

bool MainProgramDownload::IsTemporaryFileName(std::string_view name) {
  if (!name.starts_with(kTemporaryFilePrefix)) return false;
  name.remove_prefix(kTemporaryFilePrefix.size());
  return name.size() == kTemporaryFileRandomLetters &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return kNameLetters.find(c) != std::string_view::npos; });
}

void MainProgramDownload::SetTemporaryFileNameForTests(std::string name) {
  std::lock_guard guard(testNameLock);
  testName = std::move(name);
}

// The folder is let go before the window hears how the run ended: the program put in place must
// not be open for writing when the window starts it, and the folder is free for the next Updater
// while a failure message waits for the member.
void MainProgramDownload::Run() {
  std::optional<std::u16string_view> failure = Install();
  file_.Close();
  folder_.reset();
  if (failure) {
    Fail(*failure);
  } else {
    mailbox_->Post(UM_DOWNLOAD_DONE);
  }
}

// Everything in the folder happens under its lock, taken before anything there is touched: a
// second Updater neither writes a download nor renames one while the first works. What a killed
// Updater left behind is no one's once the lock is ours.
std::optional<std::u16string_view> MainProgramDownload::Install() {
  std::optional<sys::SignPublicKey> key = TrustedKey();
  if (!key) return kNotConfigured;
  folder_ = sys::OpenFolder::Open(folderPath_);
  if (!folder_) return kTemporaryFileFailed;
  if (!folder_->TryLock()) return kAnotherUpdaterRunning;
  folder_->RemoveRegularFiles(&IsTemporaryFileName);
  if (!CreateTemporaryFile()) return kTemporaryFileFailed;
  std::optional<std::u16string_view> failure = InstallIntoTemporaryFile(*key);
  if (failure) Discard();
  return failure;
}

std::optional<std::u16string_view> MainProgramDownload::InstallIntoTemporaryFile(
    const sys::SignPublicKey& key) {
  // Cancelled already: no message follows a cancel, whichever failure is named.
  if (!mailbox_->Adopt(folderPath_ / temporaryName_)) return kNetworkFailed;
  if (!Transfer()) return kNetworkFailed;
  std::optional<VerifiedRelease> release = Verify(key);
  if (!release) return kNetworkFailed;
  // Starting the program that is there would only ask for the update again.
  if (!IsNewerThanInstalled(release->version)) return kNotNewer;
  if (!PutInPlace(release->programSize)) return kReplaceFailed;
  return std::nullopt;
}

// Without a key nothing could ever verify: say so before anything is downloaded.
std::optional<sys::SignPublicKey> MainProgramDownload::TrustedKey() const {
  if (settings_.releasePublicKey.size() != 64) return std::nullopt;
  return sys::ParseSignPublicKey(settings_.releasePublicKey);
}

// Only a name that nothing has yet: whatever is already there, be it a link to a file elsewhere,
// a FIFO or a folder, is never opened, so never written through and never waited on.
bool MainProgramDownload::CreateTemporaryFile() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = NewTemporaryFileName();
    bool taken = false;
    std::optional<sys::OpenFile> file = folder_->CreateNew(name, taken);
    if (file) {
      file_ = std::move(*file);
      temporaryName_ = std::move(name);
      return true;
    }
    if (!taken) return false;
  }
  return false;
}

bool MainProgramDownload::Transfer() {
  EasyHandle handle(curl_easy_init());
  if (!handle) return false;
  CURL* curl = handle.get();
  transfer_ = curl;
  SetTransferOptions(curl, settings_.DownloadUrl(), settings_.limits);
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
  if (bytes > download->settings_.limits.maxAnswerBytes - download->received_) return 0;
  if (!download->file_.Write(std::string_view(data, bytes))) return 0;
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

// The signature is checked on the bytes of the very file that will be put in place, read through
// its descriptor, not through its name.
std::optional<MainProgramDownload::VerifiedRelease> MainProgramDownload::Verify(
    const sys::SignPublicKey& key) const {
  std::optional<std::string> bytes = file_.ReadAll();
  if (!bytes) return std::nullopt;
  std::optional<std::size_t> programSize = sys::VerifySigned(*bytes, key);
  if (!programSize) return std::nullopt;
  return VerifiedRelease{*programSize,
                         sys::FindVersionMarker(std::string_view(*bytes).substr(0, *programSize))};
}

// The installed program names its own version; a missing one, or one without a version (built
// before programs carried it), takes any signed release. A release that names no version cannot
// be shown to be newer.
bool MainProgramDownload::IsNewerThanInstalled(
    const std::optional<sys::FileVersion>& release) const {
  if (!release) return false;
  std::optional<sys::OpenFile> installed = folder_->OpenRegularFile(std::string(kMainProgramName));
  std::optional<std::string> bytes = installed ? installed->ReadAll() : std::nullopt;
  std::optional<sys::FileVersion> current = bytes ? sys::FindVersionMarker(*bytes) : std::nullopt;
  return !current || *release > *current;
}

// The trailer comes off, the executable bit goes on, and the program is complete on disk before
// it gets its name (a crash after the rename must not leave a "korvana" whose blocks never
// reached the disk); only then does the file take the program's name, in one rename within the
// folder. A cancel is kept out for the rename alone, which never waits on the disk's contents.
bool MainProgramDownload::PutInPlace(std::size_t programSize) {
  using fs::perms;
  if (!file_.Truncate(programSize) ||
      !file_.SetPermissions(perms::owner_all | perms::group_read | perms::group_exec |
                            perms::others_read | perms::others_exec) ||
      !file_.Sync()) {
    return false;
  }
  return mailbox_->RunUnlessCancelled(
      [this] { return folder_->RenameOver(file_, temporaryName_, std::string(kMainProgramName)); });
}

void MainProgramDownload::Discard() {
  file_.Close();
  if (!temporaryName_.empty()) folder_->Remove(temporaryName_);
}

// A cancelled download ends quietly: the member asked for it.
void MainProgramDownload::Fail(std::u16string_view message) {
  if (mailbox_->Cancelled()) return;
  ui::ShowMessageBox(message);
  mailbox_->Post(UM_DOWNLOAD_FAILED);
}

}  // namespace korvana
