/*
 * Checks how LoadUpdaterSettings combines the built-in defaults, the settings file and the
 * KORVANA_UPDATE_URL variable. Each test stores its values through file_ first and loads
 * afterwards, then compares the loaded fields and the download address made from the base URL.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/settings/Settings.h"
#include "updater/UpdaterSettings.h"

namespace korvana {
namespace {

// The Updater reads the client's own settings file and keys, so an update server or time limits
// set for the client hold for the Updater too; the environment overrides the file as it does for
// the client.
class UpdaterSettingsTest : public ::testing::Test {
 protected:
  // The file and the environment are shared by the whole test process, so values left behind would
  // reach the next test's load.
  void TearDown() override {
    std::filesystem::remove(sys::Settings::DefaultFilePath());
    unsetenv("KORVANA_UPDATE_URL");
  }
  sys::Settings file_;
};

TEST_F(UpdaterSettingsTest, DefaultsWithoutAFile) {
  UpdaterSettings settings = LoadUpdaterSettings();
  EXPECT_EQ(settings.DownloadUrl(), "http://127.0.0.1:9500/files/main.exe");
  // 512u << 20 is 536870912 bytes, or 512 MiB.
  EXPECT_EQ(settings.limits.maxAnswerBytes, 512u << 20);
  EXPECT_EQ(settings.releasePublicKey, DefaultUpdaterSettings().releasePublicKey);
}

TEST_F(UpdaterSettingsTest, ReadsTheClientsKeysAndTheEnvironmentWins) {
  const std::u16string key(64, u'a');
  // The trailing slash must not double up: the expected address has a single one before "files".
  file_.SetString("service/update_url", u"http://updates.example:9500/");
  file_.SetString("update/public_key", key);
  // This is 2 to the power of 32, one more than 32 bits can hold; a cap narrowed on the way would
  // come out as 0.
  file_.SetString("update/max_download_bytes", u"4294967296");
  file_.SetString("update/max_bytes_per_second", u"2000000");
  file_.SetString("http/connect_timeout_ms", u"1500");
  file_.SetString("http/low_speed_bytes_per_second", u"10");
  file_.SetString("http/low_speed_time_seconds", u"7");

  UpdaterSettings fromFile = LoadUpdaterSettings();
  EXPECT_EQ(fromFile.DownloadUrl(), "http://updates.example:9500/files/main.exe");
  EXPECT_EQ(fromFile.releasePublicKey, std::string(64, 'a'));
  EXPECT_EQ(fromFile.limits.maxAnswerBytes, 4294967296u);
  EXPECT_EQ(fromFile.maxBytesPerSecond, 2000000u);
  EXPECT_EQ(fromFile.limits.connectTimeoutMs, 1500);
  EXPECT_EQ(fromFile.limits.lowSpeedBytesPerSecond, 10);
  EXPECT_EQ(fromFile.limits.lowSpeedTimeSeconds, 7);

  // The file still names the other server, so the second load shows both that the variable wins
  // and that it is read anew on each call.
  setenv("KORVANA_UPDATE_URL", "http://127.0.0.1:9600", 1);
  EXPECT_EQ(LoadUpdaterSettings().DownloadUrl(), "http://127.0.0.1:9600/files/main.exe");
}

// A negative size, a word in place of a number and an address of slashes alone are each passed
// over. The comparison is with DefaultUpdaterSettings, not with literals, so it holds when a
// default changes.
TEST_F(UpdaterSettingsTest, UnusableValuesKeepTheDefaults) {
  file_.SetString("update/max_download_bytes", u"-5");
  file_.SetString("http/connect_timeout_ms", u"soon");
  file_.SetString("service/update_url", u"///");

  UpdaterSettings settings = LoadUpdaterSettings();
  UpdaterSettings defaults = DefaultUpdaterSettings();
  EXPECT_EQ(settings.limits.maxAnswerBytes, defaults.limits.maxAnswerBytes);
  EXPECT_EQ(settings.limits.connectTimeoutMs, defaults.limits.connectTimeoutMs);
  EXPECT_EQ(settings.updateBaseUrl, defaults.updateBaseUrl);
}

}  // namespace
}  // namespace korvana
