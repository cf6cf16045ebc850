#pragma once

// An installed client and a release of the next version: a folder with the old program (a
// stand-in script of version 1.0.0.5) where the Updater works, a release key pair, and a release
// folder written by the release tool's own code around a new stand-in (1.0.0.6). Each stand-in,
// when started, adds a line ("old" or "new") to the file "mark" beside itself, so a test sees
// which program ran; each carries its file version as a built program does.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/sys/SignatureCheck.h"
#include "platform/ui/MessageBox.h"
#include "tests/fixtures/ServiceProcess.h"
#include "tests/fixtures/TempFolders.h"
#include "updater/UpdaterSettings.h"

namespace korvana::test {

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// korvana-service serving `release` from its update server; null when it did not start (the test
// has failed then).
std::unique_ptr<ServiceProcess> StartUpdateServer(const std::filesystem::path& release);
// korvana-service serving `release` published into its database, as an operator publishes a
// release for every node (--publish-release); null when either did not work (the test has
// failed then).
std::unique_ptr<ServiceProcess> StartPublishingUpdateServer(const std::filesystem::path& release);

// A shell script that marks its start with `line` and carries the file version `version` (none
// when empty); `padding` bytes of comment make it as large as a test needs.
std::string StandInProgram(const std::string& line, const std::string& version,
                           std::size_t padding = 0);

// The names in `folder`, and those of them that are the Updater's temporary files.
std::set<std::string> FolderEntries(const std::filesystem::path& folder);
std::set<std::string> TemporaryFiles(const std::filesystem::path& folder);

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the release of `newProgram_` with the release key, as korvana-sign release does.
  void WriteRelease(const std::string& version = kNewVersion);
  std::string SignedProgram() const;
  UpdaterSettings SettingsFor(const std::string& updateBaseUrl) const;

  // Runs the Updater's window on the install folder until it ends; the boxes it shows are
  // recorded and answered OK. Returns its end code.
  int RunUpdater(const UpdaterSettings& settings);

  // Waits until the mark holds `lines` (true) or a generous bound passed (false).
  bool WaitForMark(const std::string& lines);
  std::string Mark() const;
  std::filesystem::path Installed() const { return install_ / "korvana"; }
  // The old program is still there, unchanged and not started, and no temporary file is left.
  void ExpectOldProgramUntouched();

  std::filesystem::path root_;
  std::filesystem::path install_;
  std::filesystem::path release_;
  sys::SignKeyPair key_;
  static constexpr const char* kOldVersion = "1.0.0.5";
  static constexpr const char* kNewVersion = "1.0.0.6";
  std::string oldProgram_ = StandInProgram("old", kOldVersion);
  std::string newProgram_ = StandInProgram("new", kNewVersion, 300000);
  std::vector<std::u16string> boxes_;
  int progress_ = -1;  // the bar's position when the window ended
};

}  // namespace korvana::test
