#pragma once

// The download worker of the Updater: fetches the signed main program into "tempfile" beside the
// Updater, checks its signature, and puts the program in place of "korvana" in the same folder
// by one rename, so that the folder holds either the old program or the whole new one. It
// reports to the dialog through the mailbox: the bar's position, then done or failed.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "updater/DownloadMailbox.h"
#include "updater/UpdaterSettings.h"

namespace korvana {

class MainProgramDownload {
 public:
  static constexpr std::string_view kTemporaryFileName = "tempfile";
  static constexpr std::string_view kMainProgramName = "korvana";

  static constexpr std::u16string_view kNetworkFailed = u"网络错误，自动更新失败。";
  static constexpr std::u16string_view kTemporaryFileFailed =
      u"无法创建临时文件，自动更新失败。请确认程序所在的文件夹可以写入。";
  static constexpr std::u16string_view kReplaceFailed =
      u"无法替换主程序，自动更新失败。原来的程序仍可使用。";

  MainProgramDownload(std::shared_ptr<DownloadMailbox> mailbox, UpdaterSettings settings,
                      std::filesystem::path folder);
  ~MainProgramDownload();
  MainProgramDownload(const MainProgramDownload&) = delete;
  MainProgramDownload& operator=(const MainProgramDownload&) = delete;

  // The whole sequence; posts UM_DOWNLOAD_DONE or UM_DOWNLOAD_FAILED last (nothing after Cancel).
  void Run();

  // The bar's position for `received` of `total` bytes, truncated so that 100 needs the last
  // byte; -1 while the size is not known.
  static int Percent(std::int64_t received, std::int64_t total);

 private:
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* self);
  static int Progress(void* self, std::int64_t total, std::int64_t received, std::int64_t,
                      std::int64_t);

  bool CreateTemporaryFile();
  bool Transfer();
  std::int64_t AnnouncedLength() const;
  void ShowProgress(std::int64_t received, std::int64_t total);
  void KeepToSpeedLimit();
  bool CloseTemporaryFile();
  std::optional<std::size_t> VerifiedProgramSize() const;
  bool PutInPlace(std::size_t programSize);
  void Discard();
  void Fail(std::u16string_view message);

  std::shared_ptr<DownloadMailbox> mailbox_;
  UpdaterSettings settings_;
  std::filesystem::path temporaryPath_;
  std::filesystem::path targetPath_;
  std::FILE* file_ = nullptr;
  void* transfer_ = nullptr;  // the libcurl handle, while Transfer runs
  std::uint64_t received_ = 0;
  std::chrono::steady_clock::time_point started_;
  int shownPercent_ = 0;
};

}  // namespace korvana
