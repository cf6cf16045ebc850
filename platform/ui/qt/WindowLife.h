#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace ui {
class Window;
}

namespace ui::detail {

// The waiting side of one call that a worker made through a window handle.
class Waiter {
 public:
  // The first word counts: a call that ran, or a call that will not (dropped, or its window went
  // away while it ran).
  void Finish(bool ran);
  // Until finished; whether the call ran to its end.
  bool Wait();

 private:
  std::mutex lock_;
  std::condition_variable finished_;
  bool done_ = false;
  bool ran_ = false;
};

// Finishes a waiter as "not run" when dropped: owned by a queued call, so that a call the UI
// thread never gets to still releases its worker.
class ReleaseOnDrop {
 public:
  explicit ReleaseOnDrop(std::shared_ptr<Waiter> waiter) : waiter_(std::move(waiter)) {}
  ~ReleaseOnDrop() { waiter_->Finish(false); }
  ReleaseOnDrop(const ReleaseOnDrop&) = delete;
  ReleaseOnDrop& operator=(const ReleaseOnDrop&) = delete;

 private:
  std::shared_ptr<Waiter> waiter_;
};

// What a window shares with its handles. The window itself is reached on the UI thread only,
// where windows are destroyed; the gone mark is set there, once, and never taken back.
class WindowLife {
 public:
  explicit WindowLife(Window& window) : window_(&window) {}

  // UI thread: the window, or null once it is gone.
  Window* Get() const { return window_; }
  // UI thread: a worker waits on a call that is running now.
  void BeginCall(const std::shared_ptr<Waiter>& waiter);
  void EndCall(const std::shared_ptr<Waiter>& waiter);
  // UI thread, from the window's destructor: releases every worker still waiting on a call.
  void MarkGone();

  // Any thread.
  bool IsGone() const;
  // Waits `period`, or less when the window goes meanwhile; false when it has gone.
  bool SleepWhileAlive(std::chrono::milliseconds period) const;

 private:
  Window* window_;
  std::vector<std::shared_ptr<Waiter>> running_;  // UI thread only
  mutable std::mutex lock_;
  mutable std::condition_variable goneSignal_;
  bool gone_ = false;
};

}  // namespace ui::detail
