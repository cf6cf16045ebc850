#pragma once

// An installed client and a release of the next version: a folder with the old program (a
// stand-in script) where the Updater works, a release key pair, and a release folder written by
// the release tool's own code around a new stand-in. Each stand-in, when started, adds a line
// ("old" or "new") to the file "mark" beside itself, so a test sees which program ran.

#include <gtest/gtest.h>

#include <filesystem>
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

// A shell script that marks its start with `line`; `padding` bytes of comment make it as large as
// a test needs.
std::string StandInProgram(const std::string& line, std::size_t padding = 0);

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the release of `newProgram_` with the release key, as korvana-sign release does.
  void WriteRelease(const std::string& version = "1.0.0.6");
  std::string SignedProgram() const;
  UpdaterSettings SettingsFor(const std::string& updateBaseUrl) const;

  // Runs the Updater's window on the install folder until it ends; the boxes it shows are
  // recorded and answered OK. Returns its end code.
  int RunUpdater(const UpdaterSettings& settings);

  // Waits until the mark holds `lines` (true) or a generous bound passed (false).
  bool WaitForMark(const std::string& lines);
  std::string Mark() const;
  std::filesystem::path Installed() const { return install_ / "korvana"; }
  std::filesystem::path TemporaryFile() const { return install_ / "tempfile"; }
  // The old program is still there, unchanged and not started.
  void ExpectOldProgramUntouched();

  std::filesystem::path root_;
  std::filesystem::path install_;
  std::filesystem::path release_;
  sys::SignKeyPair key_;
  std::string oldProgram_ = StandInProgram("old");
  std::string newProgram_ = StandInProgram("new", 300000);
  std::vector<std::u16string> boxes_;
  int progress_ = -1;  // the bar's position when the window ended
};

}  // namespace korvana::test
