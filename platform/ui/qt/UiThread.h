#pragma once

#include <functional>
#include <type_traits>

class QObject;

// Runs work on the UI thread and waits for it: a direct call on the UI thread itself (so a
// handler that makes a control call cannot deadlock), a queued call and a wait from any other.

namespace ui::detail {

bool OnUiThread();
void RunOnUiThread(const std::function<void()>& work);

// Queues `work` for the thread of `context` and waits until it ran, or until the call was
// dropped because `context` went away first. Never call it on that thread itself.
void RunQueuedAndWait(QObject* context, const std::function<void()>& work);

// Queues `work` for the UI thread and returns at once; queued work runs in the order it was
// queued, from the event loop. False when there is no application to run it, none yet or none
// any more. Work that never runs is destroyed unrun: at once when refused, or when the
// application ends first.
bool QueueForUiThread(std::function<void()> work);
// The queue lives as long as the application object: opened by its constructor, closed by its
// destructor (UI thread).
void OpenUiQueue();
void CloseUiQueue();

template <typename Work>
auto CallOnUiThread(Work&& work) -> std::invoke_result_t<Work> {
  using Result = std::invoke_result_t<Work>;
  if constexpr (std::is_void_v<Result>) {
    RunOnUiThread(work);
  } else {
    Result result{};
    RunOnUiThread([&] { result = work(); });
    return result;
  }
}

}  // namespace ui::detail
