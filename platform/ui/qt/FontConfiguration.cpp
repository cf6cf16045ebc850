#include "platform/ui/qt/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <thread>

namespace ui::detail {
namespace {

// UI thread only; the worker reports through the future.
std::shared_future<void>& Reading() {
  static std::shared_future<void> reading;
  return reading;
}

}  // namespace

// fontconfig is thread-safe; whoever asks for its configuration first loads it, and a second
// load at the same time would only be thrown away.
void StartReadingFontConfiguration() {
  if (Reading().valid()) return;
  std::packaged_task<void()> read([] { FcInit(); });
  Reading() = read.get_future().share();
  std::thread(std::move(read)).detach();
}

void AwaitFontConfiguration() {
  if (!Reading().valid()) return;
  Reading().wait();
  Reading() = {};
}

}  // namespace ui::detail
