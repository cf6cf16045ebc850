// The Updater's download against every way an update server answers badly. The good answer is
// the signed program; whatever takes its place, be it an error page, a page that is not the
// program, half of it, nothing or too much, must end in the network failure message with the old
// program in place, unchanged, not started and still able to run, and nothing else left in its
// folder.

#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "tests/fixtures/ScriptedHttpServer.h"
#include "tests/fixtures/ServerFault.h"
#include "tests/updater/UpdateFixture.h"
#include "updater/MainProgramDownload.h"

namespace korvana::test {
namespace {

namespace fs = std::filesystem;

using Boxes = std::vector<std::u16string>;

class UpdaterDownloadFaults : public UpdateTest {
 protected:
  void SetUp() override {
    // Small enough to fit under the fault tests' size cap, and carrying markup, so that text
    // slipped in between elements changes the program's bytes.
    newProgram_ = StandInProgram("new", kNewVersion) +
                  "# <release><notes>new</notes><size>small</size></release>\n";
    UpdateTest::SetUp();
    WriteRelease();
    signed_ = SignedProgram();
  }

  // The Updater's own limits, held as tight as the client's in the fault tests so that silence
  // and an oversized answer end quickly. The Updater's cap is a setting of its own.
  UpdaterSettings FaultSettings(const std::string& url) const {
    UpdaterSettings settings = SettingsFor(url);
    settings.limits = FaultTestHttpLimits();
    return settings;
  }

  std::string signed_;
};

TEST_F(UpdaterDownloadFaults, TheGoodAnswerUnderTheSameLimitsReplacesTheProgram) {
  ASSERT_LT(signed_.size(), FaultTestHttpLimits().maxAnswerBytes);
  ScriptedHttpServer server;
  server.SetDefaultReply(ScriptedReply::Status(200, signed_));

  EXPECT_EQ(RunUpdater(FaultSettings(server.BaseUrl())), 0);

  EXPECT_EQ(boxes_, Boxes{});
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_TRUE(WaitForMark("new\n")) << Mark();
}

class UpdaterDownloadUnderFault : public UpdaterDownloadFaults,
                                  public ::testing::WithParamInterface<ServerFault> {};

TEST_P(UpdaterDownloadUnderFault, FailsWithTheOldProgramInPlaceAndRunnable) {
  const ServerFault fault = GetParam();
  if (fault == ServerFault::TextBetweenRecords) {
    ASSERT_NE(WithTextBetweenRecords(signed_), signed_) << "the fault would change nothing";
  }
  ScriptedHttpServer server;
  server.SetDefaultReply(ReplyFor(fault, signed_));
  const std::string url = fault == ServerFault::Refused ? RefusedBaseUrl() : server.BaseUrl();

  EXPECT_EQ(RunUpdater(FaultSettings(url)), 0);

  EXPECT_EQ(boxes_, Boxes{std::u16string(MainProgramDownload::kNetworkFailed)});
  ExpectOldProgramUntouched();
  EXPECT_EQ(FolderEntries(install_), std::set<std::string>{"korvana"});
  if (fault != ServerFault::Refused) {
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests()[0].target, "/files/main.exe");
  }
  // The member can still start the old program by hand.
  const std::string command = "'" + Installed().string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Mark(), "old\n");
}

INSTANTIATE_TEST_SUITE_P(EveryFault, UpdaterDownloadUnderFault,
                         ::testing::ValuesIn(kEveryServerFault),
                         [](const ::testing::TestParamInfo<ServerFault>& info) {
                           return ServerFaultName(info.param);
                         });

}  // namespace
}  // namespace korvana::test
