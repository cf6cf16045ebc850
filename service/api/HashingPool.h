#pragma once

// A few threads of their own for password hashing, which takes about 0.1 s and 64 MiB each
// time: on the network threads a burst of log-ins would stall every other request. Shared
// fairly: log-ins and sign-ups wait apart, and sign-ups run on all threads but one at most, so
// a burst of sign-ups cannot hold up log-ins. Each job names its owners (a peer address, an
// account); an owner has a few jobs waiting or running at most, and a lane takes its jobs in
// turn by their first owner, so that one flooding owner delays another by one job at a time.
// The queues are bounded, so a flood is refused rather than remembered.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace korvana::service {

class HashingPool {
 public:
  enum class Lane { LogIn, SignUp };

  // maxWaiting: jobs waiting in each lane; maxPerOwner: jobs waiting or running per owner.
  HashingPool(int threads, std::size_t maxWaiting, int maxPerOwner);
  ~HashingPool();
  HashingPool(const HashingPool&) = delete;
  HashingPool& operator=(const HashingPool&) = delete;

  // Queues the job; false when its lane is full, an owner is at its cap or the pool has
  // stopped. Owners must not be empty.
  bool Submit(Lane lane, std::vector<std::string> owners, std::function<void()> job);
  // Finishes the jobs running, drops those waiting and joins the threads. Idempotent.
  void Stop();

 private:
  struct Job {
    std::vector<std::string> owners;
    std::function<void()> run;
  };
  struct Queue {
    std::deque<std::string> turns;  // first owners with jobs waiting, in the order served
    std::unordered_map<std::string, std::deque<Job>> waiting;
    std::size_t count = 0;
    int running = 0;
  };

  void Work();
  // The lane a free thread serves next; nullptr when none may.
  Queue* NextLane();
  Job Take(Queue& queue);
  void Finished(Queue& queue, const Job& job);

  const std::size_t maxWaiting_;
  const int maxPerOwner_;
  const int maxSignUpsRunning_;
  std::mutex lock_;
  std::condition_variable wake_;
  Queue logIns_;
  Queue signUps_;
  bool signUpTurn_ = false;
  std::unordered_map<std::string, int> ofOwner_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korvana::service
