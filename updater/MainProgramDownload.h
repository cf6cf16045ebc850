#pragma once

// The download worker of the Updater: fetches the signed main program into a new temporary file
// beside the Updater, checks its signature and that it is newer than the installed program, and
// puts that same file in place of "korvana" in the folder by one rename, so that the folder holds
// either the old program or the whole new one. One Updater works on a folder at a time. It
// reports to the dialog through the mailbox: the bar's position, then done or failed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/FileVersion.h"
#include "platform/sys/OpenFile.h"
#include "platform/sys/OpenFolder.h"
#include "platform/sys/SignatureCheck.h"
#include "updater/DownloadMailbox.h"
#include "updater/UpdaterSettings.h"

namespace korvana {

class MainProgramDownload {
 public:
  // The temporary file is this prefix and six random letters or digits: "tempfile.x3Fq9Z".
  static constexpr std::string_view kTemporaryFilePrefix = "tempfile.";
  static constexpr std::size_t kTemporaryFileRandomLetters = 6;
  static constexpr std::string_view kMainProgramName = "korvana";

  static constexpr std::u16string_view kNetworkFailed = u"网络错误，自动更新失败。";
  static constexpr std::u16string_view kTemporaryFileFailed =
      u"无法创建临时文件，自动更新失败。请确认程序所在的文件夹可以写入。";
  static constexpr std::u16string_view kReplaceFailed =
      u"无法替换主程序，自动更新失败。原来的程序仍可使用。";
  static constexpr std::u16string_view kNotConfigured =
      u"未配置自动更新的发布密钥，请尝试手动更新。";
  static constexpr std::u16string_view kAnotherUpdaterRunning =
      u"另一个自动更新程序正在运行，请等待它完成。";
  static constexpr std::u16string_view kNotNewer =
      u"服务器上的版本不比已安装的版本新，没有更新。原来的程序仍可使用。";

  MainProgramDownload(std::shared_ptr<DownloadMailbox> mailbox, UpdaterSettings settings,
                      std::filesystem::path folder);
  MainProgramDownload(const MainProgramDownload&) = delete;
  MainProgramDownload& operator=(const MainProgramDownload&) = delete;

  // The whole sequence; posts UM_DOWNLOAD_DONE or UM_DOWNLOAD_FAILED last (nothing after Cancel).
  void Run();

  // The bar's position for `received` of `total` bytes, truncated so that 100 needs the last
  // byte; -1 while the size is not known.
  static int Percent(std::int64_t received, std::int64_t total);

  // True for the names this Updater gives its temporary files.
  static bool IsTemporaryFileName(std::string_view name);

  // Every temporary file is given `name` instead of a random one, so that a test can put
  // something in its way; empty: random names again.
  static void SetTemporaryFileNameForTests(std::string name);

 private:
  struct VerifiedRelease {
    std::size_t programSize;
    std::optional<sys::FileVersion> version;
  };

  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self);
  static int Progress(void* self, std::int64_t total, std::int64_t received, std::int64_t,
                      std::int64_t);

  // nullopt when the program is in place; otherwise the message that says why not.
  std::optional<std::u16string_view> Install();
  std::optional<std::u16string_view> InstallIntoTemporaryFile(const sys::SignPublicKey& key);
  std::optional<sys::SignPublicKey> TrustedKey() const;
  bool CreateTemporaryFile();
  bool Transfer();
  std::int64_t AnnouncedLength() const;
  void ShowProgress(std::int64_t received, std::int64_t total);
  void KeepToSpeedLimit();
  std::optional<VerifiedRelease> Verify(const sys::SignPublicKey& key) const;
  bool IsNewerThanInstalled(const std::optional<sys::FileVersion>& release) const;
  bool PutInPlace(std::size_t programSize);
  void Discard();
  void Fail(std::u16string_view message);

  std::shared_ptr<DownloadMailbox> mailbox_;
  UpdaterSettings settings_;
  std::filesystem::path folderPath_;
  std::optional<sys::OpenFolder> folder_;  // open, and locked, from the start of the run
  std::string temporaryName_;
  sys::OpenFile file_;
  void* transfer_ = nullptr;  // the libcurl handle, while Transfer runs
  std::uint64_t received_ = 0;
  std::chrono::steady_clock::time_point started_;
  int shownPercent_ = 0;
};

}  // namespace korvana
