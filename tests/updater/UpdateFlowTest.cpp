#include <QTest>
#include <filesystem>

#include "app/CDlgCheckVersion.h"
#include "platform/ui/Settings.h"
#include "session/AppSettings.h"
#include "tests/updater/UpdateFixture.h"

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
    fs::remove(ui::Settings::DefaultFilePath());
    UpdateTest::TearDown();
  }

  // The client and the Updater read the same settings file; the client's settings here are set
  // in the test process as its start-up would set them.
  void PointBothProgramsAt(const std::string& updateBaseUrl) {
    ui::Settings file;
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

TEST_F(UpdateFlow, TheClientsCheckLeadsToTheNewProgramRunning) {
  WriteRelease("1.0.0.6");
  std::unique_ptr<ServiceProcess> service = StartUpdateServer(release_);
  ASSERT_NE(service, nullptr);
  PointBothProgramsAt(service->UpdateBase());

  EXPECT_EQ(RunVersionCheck(), CDlgCheckVersion::kVersionDiffers);

  EXPECT_EQ(boxes_,
            std::vector<std::u16string>{u"检测到新版本，软件必须更新才能继续使用，点击确定继续。"});
  ASSERT_TRUE(WaitForMark("new\n")) << "mark: '" << Mark() << "'";
  EXPECT_EQ(ReadFile(Installed()), newProgram_);
  EXPECT_FALSE(fs::exists(TemporaryFile()));
}

}  // namespace
}  // namespace korvana::test
