#include "platform/sys/ProgramStart.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

extern char** environ;

namespace sys {
namespace {

// The started program is not ours to wait for, but an unreaped child stays a zombie for as long
// as we run; a detached thread collects its exit status whenever it comes.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

bool StartProgram(const std::filesystem::path& absolutePath) {
  if (!absolutePath.is_absolute()) return false;
  std::string path = absolutePath.native();
  char* argv[] = {path.data(), nullptr};

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  // Its own session: the new program must not end with this one's terminal or process group.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // glibc's posix_spawn reports a failed exec (missing file, no execute permission, bad format)
  // as its own result, so a non-zero result means the program did not start.
  int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;
  ReapInBackground(pid);
  return true;
}

}  // namespace sys
