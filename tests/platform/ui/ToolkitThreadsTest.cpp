// A program ends after the threads the toolkit has stopped are gone, never while one of them
// still frees its own data (which a leak checker reports as lost memory).

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "tests/fixtures/PrivateSessionBus.h"

extern char** environ;

namespace korvana::test {
namespace {

TEST(ToolkitThreads, AProgramEndsAfterTheToolkitsThreads) {
  PrivateSessionBus bus;
  KORVANA_REQUIRE_BUS(bus);
  std::string program = KORVANA_TOOLKIT_THREADS_PROGRAM;
  std::string address = bus.Address();
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a toolkit thread still ran as the program ended";
}

}  // namespace
}  // namespace korvana::test
