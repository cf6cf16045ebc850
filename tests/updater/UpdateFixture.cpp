/*
 * Sets up an installed client and a release, runs the Updater's window against them and collects
 * what happened. SetUp makes a temporary root with the old program in the install folder and a
 * fresh signing key; WriteRelease then signs newProgram_ into the release folder, which a server
 * hands out. RunUpdater leaves the message texts in boxes_ and the bar's last position in
 * progress_, while a started program reports through the mark file. WriteRelease has to come
 * before SignedProgram, as SetUp writes no release.
 */
#include "tests/updater/UpdateFixture.h"

#include <stdlib.h>

#include <QTest>
#include <fstream>
#include <iterator>

#include "platform/sys/FileVersion.h"
#include "platform/ui/Application.h"
#include "res/CUpdaterDlgTemplate.h"
#include "tools/ReleaseFolder.h"
#include "updater/CUpdaterDlg.h"
#include "updater/MainProgramDownload.h"

namespace korvana::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, which is why Mark() is "" as long as no
  // program was started.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::unique_ptr<ServiceProcess> StartUpdateServer(const fs::path& release) {
  std::string problem;
  auto service = StartServiceProcess({"--release", release.string()}, problem);
  if (service == nullptr) ADD_FAILURE() << problem;
  return service;
}

std::unique_ptr<ServiceProcess> StartPublishingUpdateServer(const fs::path& release) {
  const fs::path folder = MakeTempFolder("korvana-service");
  const std::string database = (folder / "service.db").string();
  ServiceProcess publish({"--publish-release", release.string(), database},
                         folder / "publish-stderr.txt");
  // Publishing runs to its end before the serving process is created, so the server starts with
  // the release already in the database.
  if (publish.Wait() != 0) {
    ADD_FAILURE() << "the release was not published: " << publish.ErrorOutput();
    return nullptr;
  }
  auto service = std::make_unique<ServiceProcess>(FreePortArguments(folder), folder / "stderr.txt");
  if (service->WaitUntilReady()) return service;
  ADD_FAILURE() << "korvana-service did not start: " << service->ErrorOutput();
  return nullptr;
}

std::string StandInProgram(const std::string& line, const std::string& version,
                           std::size_t padding) {
  // The mark lands beside the script whatever the working directory is. It is appended to, so a
  // program started twice leaves two lines and no longer matches a single "new\n".
  std::string script = "#!/bin/sh\necho " + line + " >> \"$(dirname \"$0\")/mark\"\nexit 0\n";
  // The marker stands after "exit 0" and as a comment, so the shell never acts on it. A version
  // that is not empty must be one ParseFileVersion accepts.
  if (!version.empty()) script += "# " + sys::VersionMarker(*sys::ParseFileVersion(version)) + "\n";
  // Each line is 80 bytes (2 + 77 + the newline), so the padding rounds up to whole lines: 300000
  // gives 3750 lines, 100 gives two lines or 160 bytes.
  for (std::size_t written = 0; written < padding; written += 80) {
    script += "# " + std::string(77, 'p') + "\n";
  }
  return script;
}

std::set<std::string> FolderEntries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::set<std::string> TemporaryFiles(const fs::path& folder) {
  std::set<std::string> names;
  for (const std::string& name : FolderEntries(folder)) {
    if (MainProgramDownload::IsTemporaryFileName(name)) names.insert(name);
  }
  return names;
}

void UpdateTest::SetUp() {
  root_ = MakeTempFolder("korvana-update");
  ASSERT_FALSE(root_.empty());
  install_ = root_ / "install";
  release_ = root_ / "release";
  fs::create_directories(install_);
  WriteFile(Installed(), oldProgram_);
  // A stream creates files without execute permission. Writing the same file again keeps the mode
  // set here.
  fs::permissions(Installed(), fs::perms::owner_all);
  auto pair = sys::MakeSignKeyPair();
  ASSERT_TRUE(pair);
  key_ = *pair;
}

void UpdateTest::TearDown() {
  MainProgramDownload::SetTemporaryFileNameForTests({});
  // RunUpdater's responder captures the fixture, so it is replaced before the fixture is
  // destroyed.
  ui::SetMessageBoxResponder([](const ui::MessageBoxRequest&) { return ui::kOk; });
  ui::Application::SetMainWindow(nullptr);
  std::error_code ignored;
  // A test may have taken write permission from the install folder, and without it the files
  // inside could not be removed.
  fs::permissions(install_, fs::perms::owner_all, ignored);
  fs::remove_all(root_, ignored);
}

void UpdateTest::WriteRelease(const std::string& version) {
  // The program is taken from newProgram_ at this moment, so a test that wants another one changes
  // it before the call.
  WriteFile(root_ / "built-korvana", newProgram_);
  std::string problem;
  ASSERT_TRUE(tools::WriteReleaseFolder(root_ / "built-korvana", key_.secretKey, version, release_,
                                        problem))
      << problem;
}

std::string UpdateTest::SignedProgram() const { return ReadFile(release_ / "files" / "main.exe"); }

UpdaterSettings UpdateTest::SettingsFor(const std::string& updateBaseUrl) const {
  UpdaterSettings settings;
  settings.updateBaseUrl = updateBaseUrl;
  settings.releasePublicKey = sys::SignKeyHex(key_.publicKey);
  // A silent server must not hold a test for long.
  settings.limits.lowSpeedTimeSeconds = 5;
  return settings;
}

int UpdateTest::RunUpdater(const UpdaterSettings& settings) {
  ui::SetMessageBoxResponder([this](const ui::MessageBoxRequest& request) {
    boxes_.push_back(request.text);
    return ui::kOk;
  });
  CUpdaterDlg dialog(settings, install_);
  // Timers that fire during RunModal find the dialog through the application's main window. It is
  // cleared again before the dialog goes out of scope. boxes_ is not emptied here, so a test with
  // several runs clears it in between.
  ui::Application::SetMainWindow(&dialog);
  int code = dialog.RunModal();
  progress_ = dialog.ProgressPos(kUpdaterProgress);
  ui::Application::SetMainWindow(nullptr);
  return code;
}

bool UpdateTest::WaitForMark(const std::string& lines) {
  // The wait keeps Qt's events running and ends as soon as the whole mark equals the expected
  // text, at the latest after 15 seconds.
  return QTest::qWaitFor([&] { return Mark() == lines; }, 15000);
}

std::string UpdateTest::Mark() const { return ReadFile(install_ / "mark"); }

void UpdateTest::ExpectOldProgramUntouched() {
  EXPECT_EQ(ReadFile(Installed()), oldProgram_);
  EXPECT_EQ(TemporaryFiles(install_), std::set<std::string>{});
  // A program started by mistake would have marked by now; the failing paths start nothing.
  QTest::qWait(200);
  EXPECT_EQ(Mark(), "");
}

}  // namespace korvana::test
