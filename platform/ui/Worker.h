#pragma once

#include <functional>

namespace ui {

// Runs `work` on a new detached thread that is never joined: the process ends without waiting
// for it. Reach windows from it only through their handles (Window::Ref, WindowRef.h), which it
// gets as copies.
void StartWorker(std::function<void()> work);

// Workers started and not yet returned. A test program waits for 0 before it ends, once it has
// destroyed the windows those workers served, so that none of them still runs while the
// program's own objects are destroyed.
int RunningWorkers();

}  // namespace ui
