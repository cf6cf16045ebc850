/*
 * Checks how stored settings are read, written and located, using real files in a temporary
 * folder. Most tests write a file by hand, open it through sys::Settings and compare the typed
 * values with the defaults passed in. The last test changes an environment variable of the whole
 * process and has to put it back before it ends.
 */
#include "platform/settings/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;

// The path is built from the folder, so the folder has to stay declared before it.
class SettingsFile : public ::testing::Test {
 protected:
  // The stream is a temporary: it is closed at the end of the statement, so the text is in the
  // file before a test opens it.
  void Write(const char* text) { std::ofstream(path, std::ios::binary) << text; }

  TempFolder folder;
  std::string path = (folder.Path() / "korvana.conf").string();
};

// Written by hand the way a member or an installer writes korvana.conf.
TEST_F(SettingsFile, ReadsStoredValuesAndFallsBackToDefaults) {
  // Keys under [General] are asked for by their bare name, those of other sections with the
  // section in front, as in Support/qq.
  Write(
      "[General]\napi_url=http://10.0.0.2:9501\nprices=99,188,208\nlow_speed=30\nbad=3x\n"
      "[Support]\nqq=10001\nname=中文\n");
  sys::Settings settings(path);
  EXPECT_EQ(settings.String("api_url", u"http://127.0.0.1:9501"), u"http://10.0.0.2:9501");
  EXPECT_EQ(settings.String("update_url", u"http://127.0.0.1:9500"), u"http://127.0.0.1:9500");
  EXPECT_EQ(settings.String("prices", u""), u"99,188,208");
  EXPECT_EQ(settings.String("Support/qq", u""), u"10001");
  EXPECT_EQ(settings.String("Support/name", u""), u"中文");
  EXPECT_EQ(settings.Int("low_speed", 10), 30);
  // "3x" is not read as 3: a value that is not a whole number gives the default.
  EXPECT_EQ(settings.Int("bad", 10), 10);
  EXPECT_EQ(settings.Int("missing", 10), 10);
  EXPECT_TRUE(settings.Contains("api_url"));
  EXPECT_FALSE(settings.Contains("update_url"));
}

// A switch is off for what Qt itself reads as false and for the words people write for off; a
// value that is not there keeps the default, whichever it is.
TEST_F(SettingsFile, SwitchesAreOffOnlyForFalseZeroOffNoOrEmpty) {
  Write("[chat]\na=false\nb=FALSE\nc=0\nd=\ne=true\nf=1\ng= false \nh=yes\ni=Off\nj=no\n");
  sys::Settings settings(path);
  // The default is the opposite of the expected answer, here and in the next loop, so a key that
  // was not found could not pass.
  for (const char* key : {"chat/a", "chat/b", "chat/c", "chat/d", "chat/g", "chat/i", "chat/j"}) {
    EXPECT_FALSE(settings.Bool(key, true)) << key;
  }
  for (const char* key : {"chat/e", "chat/f", "chat/h"})
    EXPECT_TRUE(settings.Bool(key, false)) << key;
  EXPECT_TRUE(settings.Bool("chat/missing", true));
  EXPECT_FALSE(settings.Bool("chat/missing", false));
}

TEST_F(SettingsFile, WrittenValuesReadBack) {
  sys::Settings writer(path);
  writer.SetString("site", u"https://korvana.example/中文");
  // A second object reads the path while the writer still exists, so the value must be visible
  // before the writer is destroyed.
  EXPECT_EQ(sys::Settings(path).String("site", u""), u"https://korvana.example/中文");
}

TEST_F(SettingsFile, DefaultPathFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = old != nullptr ? std::optional(old) : std::nullopt;
  setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  EXPECT_EQ(sys::Settings::DefaultFilePath(), (folder.Path() / "korvana/korvana.conf").string());
  EXPECT_EQ(sys::Settings().FilePath(), sys::Settings::DefaultFilePath());
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(sys::Settings::DefaultFilePath(),
            std::string(std::getenv("HOME")) + "/.config/korvana/korvana.conf");
  // A variable that was unset is removed again, since an empty value is not the same as none.
  if (saved) {
    setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
