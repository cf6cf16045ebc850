/*
 * Starts the service as a child process for the updater tests, with its database in a temporary
 * folder and a release folder from the caller. Start makes the folder, spawns the program with its
 * standard output on a pipe, and reads the first line to learn the update address. When a step
 * fails, Start returns false and problem_ says why. The destructor stops the process, closes the
 * pipe and removes the folder, also after a Start that got only part of the way.
 */
#include "tests/updater/ServiceProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace korvana::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// "korvana-service api=HOST:PORT update=HOST:PORT"
std::string ValueAfter(const std::string& line, const std::string& key) {
  std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  std::size_t from = at + key.size();
  std::size_t end = line.find(' ', from);
  return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::filesystem::path MakeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvana-update-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) != nullptr ? std::filesystem::path(buffer.data())
                                           : std::filesystem::path();
}

void StopProcess(pid_t pid) {
  kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  // With WNOHANG, 0 means the child still runs. Any other result ends the loop, and a child that
  // ended has then been reaped.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

ServiceProgram::~ServiceProgram() {
  // The process goes first, while its pipe and database folder still exist. The check matters:
  // kill with -1 would signal every process this user may signal.
  if (pid_ > 0) StopProcess(pid_);
  if (output_ >= 0) close(output_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool ServiceProgram::Start(const std::filesystem::path& releaseFolder) {
  folder_ = MakeFolder();
  if (folder_.empty()) {
    problem_ = "no temporary folder";
    return false;
  }
  if (!Spawn(releaseFolder)) {
    problem_ = "could not start " KORVANA_SERVICE_PROGRAM;
    return false;
  }
  std::string line = ReadFirstLine();
  updateAddress_ = ValueAfter(line, "update=");
  if (updateAddress_.empty()) problem_ = "no ports line, got: '" + line + "'";
  return !updateAddress_.empty();
}

// Spawned rather than forked: the test process already runs threads.
bool ServiceProgram::Spawn(const std::filesystem::path& releaseFolder) {
  int ends[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy that dup2 puts on its standard
  // output does not inherit the flag and stays open.
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  // Port 0 lets the system pick free ports, which is why the real ones must be read from the first
  // line.
  std::vector<std::string> arguments = {KORVANA_SERVICE_PROGRAM, "--api",
                                        "127.0.0.1:0",           "--update",
                                        "127.0.0.1:0",           "--release",
                                        releaseFolder.string(),  (folder_ / "service.db").string()};
  std::vector<char*> argv;
  // argv points into these strings, so `arguments` must not change or go away before the spawn.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, reading would not see the end of the output when the
  // child exits.
  close(ends[1]);
  output_ = ends[0];
  if (failed != 0) pid_ = -1;
  return failed == 0;
}

std::string ServiceProgram::ReadFirstLine() {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string received;
  while (received.find('\n') == std::string::npos) {
    // Each poll gets only the time left, so many small reads together still keep to the one limit
    // of 60 seconds.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wanted{output_, POLLIN, 0};
    if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) break;  // the program ended without a line
    received.append(buffer, static_cast<std::size_t>(n));
  }
  // Without a line end, find gives npos and everything received is returned, so that Start can
  // quote it in problem_.
  return received.substr(0, received.find('\n'));
}

}  // namespace korvana::test
