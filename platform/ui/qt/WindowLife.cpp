#include "platform/ui/qt/WindowLife.h"

#include <algorithm>

namespace ui::detail {

void Waiter::Finish(bool ran) {
  std::lock_guard guard(lock_);
  if (done_) return;
  done_ = true;
  ran_ = ran;
  finished_.notify_all();
}

bool Waiter::Wait() {
  std::unique_lock guard(lock_);
  finished_.wait(guard, [this] { return done_; });
  return ran_;
}

void WindowLife::BeginCall(const std::shared_ptr<Waiter>& waiter) { running_.push_back(waiter); }

void WindowLife::EndCall(const std::shared_ptr<Waiter>& waiter) { std::erase(running_, waiter); }

void WindowLife::MarkGone() {
  window_ = nullptr;
  {
    std::lock_guard guard(lock_);
    gone_ = true;
  }
  goneSignal_.notify_all();
  // A call that is still running (its handler is inside a nested loop that destroyed the
  // window) finishes later, if at all; its worker need not wait for that.
  std::vector<std::shared_ptr<Waiter>> running = std::move(running_);
  for (const auto& waiter : running) waiter->Finish(false);
}

bool WindowLife::IsGone() const {
  std::lock_guard guard(lock_);
  return gone_;
}

bool WindowLife::SleepWhileAlive(std::chrono::milliseconds period) const {
  std::unique_lock guard(lock_);
  return !goneSignal_.wait_for(guard, period, [this] { return gone_; });
}

}  // namespace ui::detail
