#pragma once

#include <functional>
#include <type_traits>

// Runs work on the UI thread and waits for it: a direct call on the UI thread itself (so a
// handler that makes a control call cannot deadlock), a blocking queued call from any other.

namespace ui::detail {

bool OnUiThread();
void RunOnUiThread(const std::function<void()>& work);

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
