#pragma once

#include <functional>

namespace ui {

// Runs `work` on a new thread that nobody waits for: the process may end while it still runs.
// Reach windows from it only through their handles (Window::Ref, WindowRef.h), which it gets as
// copies.
void StartWorker(std::function<void()> work);

// Workers started and not yet returned. A test program waits for 0 before it ends, once it has
// destroyed the windows those workers served, so that none of them still runs while the
// program's own objects are destroyed.
int RunningWorkers();

// Waits for the threads of the workers that have returned to be gone: a thread that returned
// still tears down what the toolkit kept for it. The application does this as it goes down, so
// that nothing a returned worker held is still half freed when the program ends; workers still
// running are left to run.
void JoinEndedWorkers();

}  // namespace ui
