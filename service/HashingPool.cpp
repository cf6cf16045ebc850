/*
 * Runs queued jobs on a fixed set of threads. Submit adds to a bounded queue and wakes one thread;
 * each thread loops in Work until Stop sets the flag, which the same lock guards as the queue.
 */
#include "service/HashingPool.h"

namespace korvana::service {

HashingPool::HashingPool(int threads, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

HashingPool::~HashingPool() { Stop(); }

bool HashingPool::Submit(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_ || waiting_.size() >= maxWaiting_) return false;
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void HashingPool::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    dropped.swap(waiting_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // With no threads left to join, a second Stop, such as the destructor's, does nothing.
  threads_.clear();
  // Dropped outside the lock: a job may own a connection whose end does more work.
  dropped.clear();
}

void HashingPool::Work() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
      // Stopping wins over waiting jobs.
      if (stopping_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // Runs without the lock, so other threads can take jobs meanwhile. A job must not let an
    // exception out, as that would end the process.
    job();
  }
}

}  // namespace korvana::service
