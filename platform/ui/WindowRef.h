#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/ui/Payload.h"
#include "platform/ui/Types.h"

namespace ui {

class Window;
namespace detail {
class WindowLife;
}

// A weak handle to a window: what a worker holds instead of a pointer or a reference.
//
//   - Every call says whether it reached the window: Send gives no result, Post, PostClick,
//     SetText, Enable and Run give false, once the window is gone.
//   - Whether the window lives is decided on the UI thread, where windows are destroyed: a call
//     is queued for it and runs there only if the window still exists. A worker never follows
//     a pointer to the window.
//   - A call that waits (Send, SendWith, Text, SetText, Enable, Run) returns when its work has
//     run, and also, without a result, when the window goes away first or while the work runs.
//   - On the UI thread itself the waiting calls are direct calls; Post and PostClick queue.
//   - Messages and clicks queued through handles reach the window in the order they were queued
//     on one thread.
//   - A handle that names no window (default-constructed) behaves as one whose window is gone.
//
// Work handed to Run and payloads may outlive the worker's wait (when the window goes away while
// they run), so they hold copies, never references to the worker's own variables.
class WindowRef {
 public:
  WindowRef() = default;

  // Waits until the window's handler has run; its result, or nothing when the window is gone.
  std::optional<LResult> Send(unsigned message, WParam wParam = 0, LParam lParam = 0) const;
  // The same with data for the handler that Window::OnPayloadMessage<T> registered for
  // `message`; the handler may keep or move what it is given.
  template <typename T>
  std::optional<LResult> SendWith(unsigned message, T payload) const {
    auto box = std::make_shared<detail::TypedPayload<std::decay_t<T>>>(std::move(payload));
    return Call([message, box](Window& window) { return Deliver(window, message, *box); });
  }
  // Queued; false when the window is known to be gone (it may still go before the message runs).
  bool Post(unsigned message, WParam wParam = 0, LParam lParam = 0) const;
  bool PostClick(int id) const;

  // The control calls of Window, on the control with template id `id`.
  std::optional<std::u16string> Text(int id) const;
  bool SetText(int id, std::u16string_view text) const;
  bool Enable(int id, bool enable) const;

  // Runs `work` on the UI thread with the window, if it still exists, and waits for it.
  bool Run(std::function<void(Window&)> work) const;

  // Any thread. True once the window has gone; a window never comes back, but false says
  // nothing about the next moment.
  bool IsGone() const;
  // Waits `period`, or less when the window goes away meanwhile; false when it has gone. For
  // workers that repeat their work while the window lives.
  bool SleepWhileAlive(std::chrono::milliseconds period) const;

  // UI thread only: the window, or null when it is gone.
  Window* Get() const;

 private:
  friend class Window;
  explicit WindowRef(std::shared_ptr<detail::WindowLife> life) : life_(std::move(life)) {}

  template <typename Fn>
  auto Call(Fn fn) const -> std::optional<std::invoke_result_t<Fn&, Window&>> {
    using Result = std::invoke_result_t<Fn&, Window&>;
    auto result = std::make_shared<std::optional<Result>>();
    if (!Run([fn = std::move(fn), result](Window& window) mutable {
          result->emplace(fn(window));
        })) {
      return std::nullopt;
    }
    return std::move(*result);
  }
  bool Queue(std::function<void(Window&)> work) const;
  static LResult Deliver(Window& window, unsigned message, detail::Payload& payload);

  std::shared_ptr<detail::WindowLife> life_;
};

}  // namespace ui
