/*
 * Starts the service program as a child process, with its standard output on a pipe and its
 * standard error in a file. WaitUntilReady reads the pipe up to the first line and takes the two
 * addresses from it, so it comes before ApiBase and UpdateBase are used. Stop and Wait collect the
 * exit code and clear pid_, which marks that no child is left to signal or wait for.
 */
#include "tests/service/ServiceProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace korvana::service::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);

// Returns the text between the key and the next space. In "api=h:1 update=h:2", "api=" gives
// "h:1"; for "update=" no space follows, the count becomes huge and substr stops at the end of the
// line. A missing key gives an empty string.
std::string ValueAfter(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  return line.substr(from, line.find(' ', from) - from);
}

}  // namespace

ServiceProcess::ServiceProcess(const std::vector<std::string>& arguments,
                               std::filesystem::path errorFile)
    : errorFile_(std::move(errorFile)) {
  int pipeEnds[2];
  // Close-on-exec keeps both original pipe ends out of the child; the copy that dup2 makes on
  // standard output lacks the flag and stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  std::string program = KORVANA_SERVICE_PROGRAM;
  argv.push_back(program.data());
  // argv needs writable strings, and its pointers refer into this vector, so it must not change
  // until the spawn is done.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed, or reads would never see the end of output once the
  // child exits. After a failed spawn it also lets WaitUntilReady return false at once.
  close(pipeEnds[1]);
  stdout_ = pipeEnds[0];
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) Stop(SIGKILL);
  if (stdout_ >= 0) close(stdout_);
}

bool ServiceProcess::WaitUntilReady() {
  // The deadline is set once, so output arriving in small pieces cannot extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string received;
  while (received.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wanted{stdout_, POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[256];
    const ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return false;  // the program ended without a line
    received.append(buffer, static_cast<std::size_t>(n));
  }
  readyLine_ = received.substr(0, received.find('\n'));
  apiAddress_ = ValueAfter(readyLine_, "api=");
  updateAddress_ = ValueAfter(readyLine_, "update=");
  return readyLine_.rfind("korvana-service ", 0) == 0 && !apiAddress_.empty() &&
         !updateAddress_.empty();
}

// Returns only what is still in the pipe, not what WaitUntilReady already took. When time runs
// out, the part received so far is returned.
std::string ServiceProcess::ReadOutput() {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::string received;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wanted{stdout_, POLLIN, 0};
    if (left.count() <= 0 || poll(&wanted, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  return received;
}

int ServiceProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  return Wait();
}

int ServiceProcess::Wait() {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so this checks every 10 ms. Past
  // the deadline the child is killed and reaped, and a death by signal gives -1 below.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child is reaped and its number may be reused, so later calls to Stop or the destructor
  // must not signal it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ServiceProcess::ErrorOutput() const {
  std::ifstream file(errorFile_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace korvana::service::test
