#include "platform/ui/qt/BusThread.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace ui::detail {
namespace {

// The name the toolkit gives the thread that carries every bus connection (desktop
// notifications, the tray, the accessibility bridge).
constexpr std::string_view kBusThreadName = "QDBusConnection";
constexpr auto kLongestWait = std::chrono::seconds(2);

// The toolkit stops its bus thread while the program's static objects go, after main has
// returned, and waits only until the thread's loop has ended: the thread then still frees its
// own data. Ending the process in that moment cuts the freeing off half done, which a leak
// checker reports as lost memory. Waiting for the thread to be gone takes microseconds.
void WaitForBusThreadToEnd() {
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  while (BusThreadRuns() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool BusThreadRuns() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == kBusThreadName) return true;
  }
  return false;
}

// Handlers registered at exit run in the reverse order: registered before the bus thread
// exists, this runs after the toolkit has stopped it. Registered later, it would run while the
// thread still ran, and wait for nothing.
void AwaitBusThreadAtExit() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!BusThreadRuns()) std::atexit(WaitForBusThreadToEnd);
  });
}

}  // namespace ui::detail
