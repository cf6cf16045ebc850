#include "platform/ui/Worker.h"

#include <thread>

namespace ui {

void StartWorker(std::function<void()> work) { std::thread(std::move(work)).detach(); }

}  // namespace ui
