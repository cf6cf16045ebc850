#pragma once

// A few threads of their own for password hashing, which takes about 0.1 s and 64 MiB each
// time: on the network threads a burst of log-ins would stall every other request. The queue is
// bounded, so a flood of log-ins is refused rather than remembered.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvana::service {

class HashingPool {
 public:
  HashingPool(int threads, std::size_t maxWaiting);
  ~HashingPool();
  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  // Queues the job; false when the queue is full or the pool has stopped.
  bool Submit(std::function<void()> job);
  // Finishes the jobs running, drops those waiting and joins the threads. Idempotent.
  void Stop();

 private:
  void Work();

  const std::size_t maxWaiting_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korvana::service
