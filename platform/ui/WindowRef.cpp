/*
 * Carries calls from any thread to a window on the UI thread. The waiting calls go through Run,
 * some by way of Call, which adds a slot for the result; Post and PostClick go through Queue,
 * which does not wait. Both look the window up again inside the queued call, since it may be
 * destroyed between queueing and running. The queued calls share the WindowLife, so they can still
 * ask it once the window is gone.
 */
#include "platform/ui/WindowRef.h"

#include "platform/ui/Window.h"
#include "platform/ui/qt/UiThread.h"
#include "platform/ui/qt/WindowLife.h"

namespace ui {

using detail::Waiter;

std::optional<LResult> WindowRef::Send(unsigned message, WParam wParam, LParam lParam) const {
  return Call([=](Window& window) { return window.Send(message, wParam, lParam); });
}

bool WindowRef::Post(unsigned message, WParam wParam, LParam lParam) const {
  return Queue([=](Window& window) { window.Send(message, wParam, lParam); });
}

bool WindowRef::PostClick(int id) const {
  return Queue([id](Window& window) { window.Click(id); });
}

std::optional<std::u16string> WindowRef::Text(int id) const {
  return Call([id](Window& window) { return window.Text(id); });
}

bool WindowRef::SetText(int id, std::u16string_view text) const {
  // The text is copied because Run may return before the work has finished with it, when the
  // window goes away.
  return Run([id, text = std::u16string(text)](Window& window) { window.SetText(id, text); });
}

bool WindowRef::Enable(int id, bool enable) const {
  return Run([id, enable](Window& window) { window.Enable(id, enable); });
}

bool WindowRef::Run(std::function<void(Window&)> work) const {
  if (!life_) return false;
  // Queueing and then waiting here would block the very thread that has to run the call.
  if (detail::OnUiThread()) {
    Window* window = life_->Get();
    if (window == nullptr) return false;
    work(*window);
    return true;
  }
  if (life_->IsGone()) return false;
  auto waiter = std::make_shared<Waiter>();
  // Owned by the queued call alone: dropped unrun, the call lets this worker go.
  auto release = std::make_shared<detail::ReleaseOnDrop>(waiter);
  bool queued = detail::QueueForUiThread(
      [life = life_, waiter, release = std::move(release), work = std::move(work)] {
        Window* window = life->Get();
        if (window == nullptr) return;  // `release` lets the worker go
        life->BeginCall(waiter);
        work(*window);
        life->EndCall(waiter);
        waiter->Finish(true);
      });
  // A call that could not be queued will not run, so there is nothing to wait for.
  return queued && waiter->Wait();
}

bool WindowRef::Queue(std::function<void(Window&)> work) const {
  if (!life_ || life_->IsGone()) return false;
  return detail::QueueForUiThread([life = life_, work = std::move(work)] {
    if (Window* window = life->Get()) work(*window);
  });
}

bool WindowRef::IsGone() const { return !life_ || life_->IsGone(); }

bool WindowRef::SleepWhileAlive(std::chrono::milliseconds period) const {
  return life_ && life_->SleepWhileAlive(period);
}

Window* WindowRef::Get() const { return life_ ? life_->Get() : nullptr; }

LResult WindowRef::Deliver(Window& window, unsigned message, detail::Payload& payload) {
  return window.DispatchPayload(message, payload);
}

}  // namespace ui
