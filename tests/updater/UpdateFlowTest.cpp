#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTest>

#include <filesystem>

#include "app/CDlgCheckVersion.h"
#include "platform/settings/Settings.h"
#include "session/AppSettings.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/updater/UpdateFixture.h"
#include "updater/MainProgramDownload.h"

extern char** environ;

namespace korvana::test {
namespace {

namespace fs = std::filesystem;

// The whole update as a member goes through it: the client (version 1.0.0.5 here) finds 1.0.0.6
// on the update server, the member agrees, and the real korvana-updater program, installed beside
// the client, downloads the signed release, puts it in place and starts it.
class UpdateFlow : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    fs::copy_file(KORVANA_UPDATER_PROGRAM, install_ / "korvana-updater");
    CDlgCheckVersion::SetUpdaterPathForTests(install_ / "korvana-updater");
  }
  void TearDown() override {
    CDlgCheckVersion::SetUpdaterPathForTests({});
    fs::remove(sys::Settings::DefaultFilePath());
    UpdateTest::TearDown();
  }

  // The client and the Updater read the same settings file; the client's settings here are set
  // in the test process as its start-up would set them.
  void PointBothProgramsAt(const std::string& updateBaseUrl) {
    sys::Settings file;
    file.SetString("service/update_url",
                   std::u16string(updateBaseUrl.begin(), updateBaseUrl.end()));
    std::string key = sys::SignKeyHex(key_.publicKey);
    file.SetString("update/public_key", std::u16string(key.begin(), key.end()));
    AppSettings client;
    client.updateBaseUrl = updateBaseUrl;
    ReplaceSettings(client);
  }

  int RunVersionCheck() {
    ui::SetMessageBoxResponder([this](const ui::MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return ui::kOk;
    });
    CDlgCheckVersion check;
    return check.RunModal();
  }
};

// The release is published into the service's database, as an operator publishes one.
TEST_F(UpdateFlow, TheClientsCheckLeadsToTheNewProgramRunning) {
  WriteRelease("1.0.0.6");
  std::unique_ptr<ServiceProcess> service = StartPublishingUpdateServer(release_);
  ASSERT_NE(service, nullptr);
  PointBothProgramsAt(service->UpdateBase());

  EXPECT_EQ(RunVersionCheck(), CDlgCheckVersion::kVersionDiffers);

  EXPECT_EQ(boxes_,
            std::vector<std::u16string>{u"检测到新版本，软件必须更新才能继续使用，点击确定继续。"});
  ASSERT_TRUE(WaitForMark("new\n")) << "mark: '" << Mark() << "'";
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_EQ(TemporaryFiles(install_), std::set<std::string>{});
}

// A program of its own, spawned (never forked: the test process runs threads, and the thread
// checker refuses a child that starts threads of its own before it execs).
class SpawnedProgram {
 public:
  explicit SpawnedProgram(const std::filesystem::path& program) {
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    started_ = posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) == 0;
  }
  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;
  ~SpawnedProgram() { Kill(); }

  bool Started() const { return started_; }

  // Kills it as a crash would and waits for its end; false when it was not running.
  bool Kill() {
    if (!started_) return false;
    started_ = false;
    ::kill(pid_, SIGKILL);
    int status = 0;
    return waitpid(pid_, &status, 0) == pid_;
  }

 private:
  pid_t pid_ = -1;
  bool started_ = false;
};

// Two members' clients both asked, both members agreed: two Updaters on one folder. The first
// holds the folder while its download is held up; the second says so and touches nothing, so it
// can never write into the file the first verifies and puts in place. Killed mid-download, the
// first leaves its temporary file, which the next Updater removes before it installs the release.
TEST_F(UpdateFlow, ASecondUpdaterWaitsForNoneAndTheNextRunCleansUpAfterAKilledOne) {
  WriteRelease("1.0.0.6");
  ScriptedHttpServer server;
  server.Enqueue(ScriptedReply::NeverAnswer());
  server.SetDefaultReply(ScriptedReply::Status(200, SignedProgram()));
  PointBothProgramsAt(server.BaseUrl());
  SpawnedProgram first(install_ / "korvana-updater");
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(server.WaitForRequests(1));
  const std::set<std::string> firstsDownload = TemporaryFiles(install_);
  ASSERT_EQ(firstsDownload.size(), 1u);

  EXPECT_EQ(RunUpdater(SettingsFor(server.BaseUrl())), 0);

  EXPECT_EQ(boxes_, std::vector<std::u16string>{
                        std::u16string(MainProgramDownload::kAnotherUpdaterRunning)});
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(ReadFile(Installed()), oldProgram_);
  EXPECT_EQ(TemporaryFiles(install_), firstsDownload);

  ASSERT_TRUE(first.Kill());
  ASSERT_EQ(TemporaryFiles(install_), firstsDownload);
  boxes_.clear();

  EXPECT_EQ(RunUpdater(SettingsFor(server.BaseUrl())), 0);

  EXPECT_EQ(boxes_, std::vector<std::u16string>{});
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_EQ(TemporaryFiles(install_), std::set<std::string>{});
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
}

}  // namespace
}  // namespace korvana::test
