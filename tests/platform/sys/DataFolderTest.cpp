/*
 * Checks where the data and config folders are placed and what happens to a data folder that is
 * missing or already there. Each test points environment variables into its own temporary folder
 * before it asks for a path, so the user's real folders stay out of it.
 */
#include "platform/sys/DataFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ScopedEnv.h"
#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;

TEST(DataFolderTest, CreatesMissingFolderUnderXdgDataHome) {
  TempFolder temp;
  // Two levels are missing above the folder itself, so creating just the last one would not be
  // enough.
  std::filesystem::path base = temp.Path() / "not" / "there";
  ScopedEnv data("XDG_DATA_HOME", base.native());

  std::filesystem::path folder = sys::DataFolder();

  EXPECT_EQ(folder, base / "korvana");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(DataFolderTest, LeavesExistingFolderAndItsFilesAlone) {
  TempFolder temp;
  ScopedEnv data("XDG_DATA_HOME", temp.Path().native());
  std::filesystem::create_directory(temp.Path() / "korvana");
  // Owner-only permissions are set explicitly, so the check below compares with a known value
  // whatever the umask is.
  std::filesystem::permissions(temp.Path() / "korvana", std::filesystem::perms::owner_all);
  std::ofstream(temp.Path() / "korvana" / "Profile") << "kept";

  std::filesystem::path folder = sys::DataFolder();

  EXPECT_EQ(folder, temp.Path() / "korvana");
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  std::ifstream profile(folder / "Profile");
  std::string content;
  profile >> content;
  EXPECT_EQ(content, "kept");
}

TEST(DataFolderTest, FallsBackToHomeWhenXdgValueIsUnusable) {
  TempFolder temp;
  ScopedEnv home("HOME", temp.Path().native());
  // An empty value and a relative path are both treated as if the variable were not set.
  for (const char* value : {"", "relative/path"}) {
    ScopedEnv data("XDG_DATA_HOME", value);
    EXPECT_EQ(sys::DataFolder(), temp.Path() / ".local/share/korvana") << "'" << value << "'";
  }
  EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / ".local/share/korvana"));
}

TEST(DataFolderTest, ConfigFolderFollowsXdgConfigHome) {
  TempFolder temp;
  ScopedEnv config("XDG_CONFIG_HOME", temp.Path().native());
  EXPECT_EQ(sys::ConfigFolder(), temp.Path() / "korvana");
}

}  // namespace
