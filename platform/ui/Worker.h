#pragma once

#include <functional>

namespace ui {

// Runs `work` on a new detached thread that is never joined: the process ends without waiting
// for it. Reach windows from it only through Send, Post and the control calls.
void StartWorker(std::function<void()> work);

}  // namespace ui
