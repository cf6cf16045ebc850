/*
 * Runs small shell scripts through sys::StartProgram and checks that an absolute path to an
 * executable starts, while paths that cannot be run give false. The success case learns of the
 * start only through a marker file that the script leaves in a temporary folder, so the test has
 * to wait for it. A second suite compares the program's own path with what the kernel reports for
 * the running process.
 */
#include "platform/sys/ProgramStart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/sys/OwnProgram.h"
#include "tests/fixtures/TempFolders.h"

namespace {

using korvana::test::TempFolder;

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& content, fs::perms perms) {
  std::ofstream(path) << content;
  fs::permissions(path, perms);
}

// Polls every 10 ms and gives up after 20 seconds. The steady clock keeps a change of the system
// time from shortening or stretching the wait.
bool WaitForFile(const fs::path& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProgramStartTest, StartsProgramByAbsolutePathWithoutArguments) {
  TempFolder temp;
  fs::path program = temp.Path() / "korvana-updater";
  fs::path marker = temp.Path() / "started";
  // The script records how many arguments it got, then renames its output into place.
  WriteFile(program,
            "#!/bin/sh\necho $# > '" + marker.native() + ".tmp'\nmv '" + marker.native() +
                ".tmp' '" + marker.native() + "'\n",
            fs::perms::owner_all);

  ASSERT_TRUE(sys::StartProgram(program));
  ASSERT_TRUE(WaitForFile(marker));
  std::ifstream result(marker);
  // An empty or unopened marker leaves this at -1, so it cannot pass for a count of 0.
  int arguments = -1;
  result >> arguments;
  EXPECT_EQ(arguments, 0);
}

TEST(ProgramStartTest, ReportsFailureWhenProgramCannotStart) {
  TempFolder temp;
  WriteFile(temp.Path() / "not-executable", "#!/bin/sh\nexit 0\n",
            fs::perms::owner_read | fs::perms::owner_write);
  WriteFile(temp.Path() / "not-a-program", "just text, no interpreter line\n",
            fs::perms::owner_all);

  struct Case {
    const char* what;
    fs::path path;
  };
  // The first path is missing because each test has its own folder and nothing here writes
  // korvana-updater into it.
  const Case cases[] = {
      {"missing file", temp.Path() / "korvana-updater"},
      {"no execute permission", temp.Path() / "not-executable"},
      {"not a program", temp.Path() / "not-a-program"},
      {"a folder", temp.Path()},
      // No search path: a bare name is refused even when such a program exists on PATH.
      {"bare name", "sh"},
      {"relative path", "./korvana-updater"},
  };
  for (const Case& c : cases) EXPECT_FALSE(sys::StartProgram(c.path)) << c.what;
}

TEST(OwnProgramTest, PathIsThisTestExecutable) {
  fs::path path = sys::OwnProgramPath();
  EXPECT_TRUE(path.is_absolute());
  EXPECT_EQ(path.filename(), "sys_tests");
  // Compares the files themselves rather than the spelling of their paths; /proc/self/exe is
  // Linux's link to the running executable.
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
  EXPECT_EQ(sys::OwnProgramFolder(), path.parent_path());
}

}  // namespace
