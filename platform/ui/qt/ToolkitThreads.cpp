#include "platform/ui/qt/ToolkitThreads.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace ui::detail {
namespace {

// The names the toolkit gives its own threads: the one that carries every bus connection
// (desktop notifications, the tray, the accessibility bridge), and those of its thread pool
// (the raster paint engine draws large shapes on them).
constexpr std::string_view kBusThreadName = "QDBusConnection";
constexpr std::string_view kPooledThreadName = "Thread (pooled)";
constexpr auto kLongestWait = std::chrono::seconds(2);

bool ThreadRuns(std::initializer_list<std::string_view> names) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name)) continue;
    for (std::string_view wanted : names) {
      if (name == wanted) return true;
    }
  }
  return false;
}

// The toolkit stops its threads as it goes down (the pool's with the application object, the
// bus thread with the program's static objects, after main has returned) and waits only until
// each thread's loop has ended: the thread then still frees its own data. Ending the process in
// that moment cuts the freeing off half done, which a leak checker reports as lost memory.
// Waiting for the threads to be gone takes microseconds.
void WaitForToolkitThreadsToEnd() {
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  while (ToolkitThreadsRun() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool ToolkitThreadsRun() { return ThreadRuns({kBusThreadName, kPooledThreadName}); }

// Handlers registered at exit run in the reverse order: registered before the bus thread
// exists, this runs after the toolkit has stopped it. Registered later, it would run while the
// bus thread still ran, and wait its longest for a thread nobody had stopped yet.
void AwaitToolkitThreadsAtExit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!ThreadRuns({kBusThreadName})) std::atexit(WaitForToolkitThreadsToEnd);
  });
}

}  // namespace ui::detail
