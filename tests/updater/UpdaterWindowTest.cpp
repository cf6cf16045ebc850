#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/sys/FileVersion.h"
#include "platform/ui/Application.h"
#include "res/CUpdaterDlgTemplate.h"
#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/updater/UpdateFixture.h"
#include "updater/CUpdaterDlg.h"
#include "updater/MainProgramDownload.h"

namespace korvana::test {
namespace {

namespace fs = std::filesystem;

const std::u16string kNetworkFailed(MainProgramDownload::kNetworkFailed);
const std::u16string kTemporaryFileFailed(MainProgramDownload::kTemporaryFileFailed);
const std::u16string kReplaceFailed(MainProgramDownload::kReplaceFailed);
using Boxes = std::vector<std::u16string>;

bool IsExecutable(const fs::path& path) {
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Against the real update server, with a release made as scripts/release makes it.
class UpdateFromService : public UpdateTest {
 protected:
  void StartService() {
    service_ = StartUpdateServer(release_);
    ASSERT_NE(service_, nullptr);
  }
  std::unique_ptr<ServiceProcess> service_;
};

TEST_F(UpdateFromService, PutsTheSignedProgramInPlaceWithoutItsTrailerAndStartsIt) {
  WriteRelease();
  StartService();

  EXPECT_EQ(RunUpdater(SettingsFor(service_->UpdateBase())), 0);

  EXPECT_EQ(boxes_, Boxes{});
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_TRUE(IsExecutable(Installed()));
  EXPECT_EQ(TemporaryFiles(install_), std::set<std::string>{});
  EXPECT_EQ(progress_, 100);
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
}

TEST_F(UpdateFromService, AMissingProgramIsCreatedAndStarted) {
  fs::remove(Installed());
  WriteRelease();
  StartService();

  EXPECT_EQ(RunUpdater(SettingsFor(service_->UpdateBase())), 0);

  EXPECT_EQ(boxes_, Boxes{});
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
}

// A download that is not the release signed with the trusted key never replaces the program.
TEST_F(UpdateFromService, RejectsWhatTheReleaseKeyDidNotSign) {
  WriteRelease();
  StartService();
  std::string signedProgram = SignedProgram();
  auto otherPair = sys::MakeSignKeyPair();
  ASSERT_TRUE(otherPair);

  struct Case {
    const char* what;
    std::string served;
    std::string trustedKey;
  } cases[] = {
      {"a changed program byte",
       [&] {
         std::string bytes = signedProgram;
         bytes[20] ^= 0x01;
         return bytes;
       }(),
       sys::SignKeyHex(key_.publicKey)},
      {"another trusted key", signedProgram, sys::SignKeyHex(otherPair->publicKey)},
      {"a version raised after signing",
       [&] {
         std::string bytes = signedProgram;
         std::string marker = sys::VersionMarker(*sys::ParseFileVersion(kNewVersion));
         std::size_t at = bytes.find(marker);
         bytes.replace(at, marker.size(), sys::VersionMarker({9, 0, 0, 0}));
         return bytes;
       }(),
       sys::SignKeyHex(key_.publicKey)},
      {"the program without its trailer", newProgram_, sys::SignKeyHex(key_.publicKey)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    WriteFile(release_ / "files" / "main.exe", c.served);
    UpdaterSettings settings = SettingsFor(service_->UpdateBase());
    settings.releasePublicKey = c.trustedKey;

    EXPECT_EQ(RunUpdater(settings), 0);

    EXPECT_EQ(boxes_, Boxes{kNetworkFailed});
    ExpectOldProgramUntouched();
  }
}

TEST_F(UpdateFromService, NoProgramOnTheServerIsANetworkFailure) {
  WriteRelease();
  fs::remove(release_ / "files" / "main.exe");
  StartService();

  EXPECT_EQ(RunUpdater(SettingsFor(service_->UpdateBase())), 0);

  EXPECT_EQ(boxes_, Boxes{kNetworkFailed});
  ExpectOldProgramUntouched();
}

// A replacement that fails leaves what is there as it was; here "korvana" is a folder that a
// file cannot be renamed over (the same for every user, root included).
TEST_F(UpdateFromService, AFailedReplacementIsReportedAndLeavesTheOldInPlace) {
  WriteRelease();
  StartService();
  fs::remove(Installed());
  fs::create_directories(Installed());
  WriteFile(Installed() / "kept", "kept");

  EXPECT_EQ(RunUpdater(SettingsFor(service_->UpdateBase())), 0);

  EXPECT_EQ(boxes_, Boxes{kReplaceFailed});
  EXPECT_EQ(ReadFile(Installed() / "kept"), "kept");
  EXPECT_EQ(TemporaryFiles(install_), std::set<std::string>{});
}

TEST_F(UpdateFromService, AReadOnlyFolderEndsWithAMessage) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteRelease();
  StartService();
  fs::permissions(install_, fs::perms::owner_read | fs::perms::owner_exec);

  EXPECT_EQ(RunUpdater(SettingsFor(service_->UpdateBase())), 0);

  fs::permissions(install_, fs::perms::owner_all);
  EXPECT_EQ(boxes_, Boxes{kTemporaryFileFailed});
  ExpectOldProgramUntouched();
}

// Faults a good update server never shows, played by the scripted server.
class UpdateFromScriptedServer : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    WriteRelease();
    signed_ = SignedProgram();
  }
  // The signed program in a whole answer, its length announced or not.
  struct Delivery {
    const char* what;
    ScriptedReply reply;
  };
  ScriptedReply Unannounced() const {
    return ScriptedReply::Raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + signed_);
  }
  std::vector<Delivery> BothDeliveries() const {
    return {{"announced", ScriptedReply::Status(200, signed_)}, {"unannounced", Unannounced()}};
  }

  std::string signed_;
  ScriptedHttpServer server_;
};

TEST_F(UpdateFromScriptedServer, WithoutAContentLengthTheBarStaysAtZeroAndTheUpdateCompletes) {
  server_.Enqueue(Unannounced());

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{});
  EXPECT_EQ(progress_, 0);
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
}

// The bar is the member's only sign that the download goes on: paced to last about a second, it
// must pass through positions between its ends while the transfer runs, not jump at the end.
TEST_F(UpdateFromScriptedServer, APacedDownloadMovesTheBarWhileItRuns) {
  server_.Enqueue(ScriptedReply::Status(200, signed_));
  UpdaterSettings settings = SettingsFor(server_.BaseUrl());
  settings.maxBytesPerSecond = signed_.size();
  std::set<int> between;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    ui::Window* window = ui::Application::MainWindow();
    if (window == nullptr) return;
    int position = window->ProgressPos(kUpdaterProgress);
    if (position > 0 && position < 100) between.insert(position);
  });
  sampler.start(10);

  EXPECT_EQ(RunUpdater(settings), 0);
  sampler.stop();

  EXPECT_EQ(boxes_, Boxes{});
  EXPECT_EQ(progress_, 100);
  EXPECT_GT(between.size(), 1u) << "the bar did not follow the download";
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
}

// One byte short of the announced length: the bar must not claim the whole program arrived, and
// the cut-off download is thrown away.
TEST_F(UpdateFromScriptedServer, ATruncatedDownloadNeverShowsAHundredAndIsDiscarded) {
  server_.Enqueue(
      ScriptedReply::Truncated(200, signed_.substr(0, signed_.size() - 1), signed_.size()));

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{kNetworkFailed});
  EXPECT_EQ(progress_, 99);  // followed the download, stopped one byte short of 100
  ExpectOldProgramUntouched();
}

TEST_F(UpdateFromScriptedServer, AnErrorPageIsNotTheProgram) {
  server_.Enqueue(ScriptedReply::Status(404, "<Error>404</Error>"));

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{kNetworkFailed});
  ExpectOldProgramUntouched();
}

TEST_F(UpdateFromScriptedServer, AnUnreachableServerIsANetworkFailure) {
  std::string url;
  {
    ScriptedHttpServer gone;
    url = gone.BaseUrl();
  }

  EXPECT_EQ(RunUpdater(SettingsFor(url)), 0);

  EXPECT_EQ(boxes_, Boxes{kNetworkFailed});
  ExpectOldProgramUntouched();
}

// The size cap holds whether or not the server announces the size.
TEST_F(UpdateFromScriptedServer, ADownloadOverTheCapIsRefused) {
  for (const Delivery& c : BothDeliveries()) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    server_.Enqueue(c.reply);
    UpdaterSettings settings = SettingsFor(server_.BaseUrl());
    settings.limits.maxAnswerBytes = signed_.size() - 1;

    EXPECT_EQ(RunUpdater(settings), 0);

    EXPECT_EQ(boxes_, Boxes{kNetworkFailed});
    ExpectOldProgramUntouched();
  }
}

// The cap is the largest program accepted, not one past it: a release of exactly that size goes
// in, announced or not.
TEST_F(UpdateFromScriptedServer, ADownloadOfExactlyTheCapIsAccepted) {
  for (const Delivery& c : BothDeliveries()) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    WriteFile(Installed(), oldProgram_);
    fs::remove(install_ / "mark");
    server_.Enqueue(c.reply);
    UpdaterSettings settings = SettingsFor(server_.BaseUrl());
    settings.limits.maxAnswerBytes = signed_.size();

    EXPECT_EQ(RunUpdater(settings), 0);

    EXPECT_EQ(boxes_, Boxes{});
    EXPECT_EQ(ReadFile(Installed()), newProgram_);
    EXPECT_TRUE(WaitForMark("new\n")) << Mark();
  }
}

// Esc while the download runs: the window ends at once, the partial download goes, nothing is
// replaced or started, and no message follows when the transfer then breaks off.
TEST_F(UpdateFromScriptedServer, EscDuringTheDownloadEndsWithNothingReplaced) {
  server_.Enqueue(ScriptedReply::NeverAnswer());
  bool temporaryFileSeen = false;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    if (server_.Requests().empty()) return;
    timer->stop();
    temporaryFileSeen = !TemporaryFiles(install_).empty();
    QTest::keyClick(ui::Application::MainWindow()->Widget(), Qt::Key_Escape);
  });
  timer->start(5);

  EXPECT_EQ(RunUpdater(SettingsFor(server_.BaseUrl())), ui::kCancel);
  delete timer;

  EXPECT_TRUE(temporaryFileSeen);
  server_.Stop();
  ExpectOldProgramUntouched();
  EXPECT_EQ(boxes_, Boxes{});
}

TEST(DownloadPercent, IsTruncatedAndReachesAHundredOnlyWithTheLastByte) {
  struct Case {
    std::int64_t received, total;
    int percent;
  } cases[] = {
      {0, 0, -1},          {5, 0, -1},     {0, 1000, 0},
      {9, 1000, 0},        {10, 1000, 1},  {999, 1000, 99},
      {1000, 1000, 100},   {199, 200, 99}, {536870911, 536870912, 99},
      {99999, 100000, 99}, {1, 3, 33},     {2, 3, 66},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MainProgramDownload::Percent(c.received, c.total), c.percent)
        << c.received << " of " << c.total;
  }
}

}  // namespace
}  // namespace korvana::test
