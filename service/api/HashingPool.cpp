/*
 * Runs queued jobs on a fixed set of threads, with one mutex guarding both lanes, the per-owner
 * counts and the stop flag. Submit checks the limits, counts the owners and queues the job; a
 * woken thread picks a lane, takes the next job, runs it unlocked and then gives its counts back.
 */
#include "service/api/HashingPool.h"

#include <algorithm>

namespace korvana::service {

HashingPool::HashingPool(int threads, std::size_t maxWaiting, int maxPerOwner)
    : maxWaiting_(maxWaiting),
      maxPerOwner_(maxPerOwner),
      maxSignUpsRunning_(std::max(1, threads - 1)) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

HashingPool::~HashingPool() { Stop(); }

bool HashingPool::Submit(Lane lane, std::vector<std::string> owners, std::function<void()> job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    Queue& queue = lane == Lane::LogIn ? logIns_ : signUps_;
    if (stopping_ || owners.empty() || queue.count >= maxWaiting_) return false;
    // Every owner is checked before one is counted, so a refusal leaves no count behind.
    for (const std::string& owner : owners) {
      const auto found = ofOwner_.find(owner);
      if (found != ofOwner_.end() && found->second >= maxPerOwner_) return false;
    }
    for (const std::string& owner : owners) ++ofOwner_[owner];
    std::deque<Job>& ofFirst = queue.waiting[owners.front()];
    // An owner stands in turns once however many jobs it has waiting, and only while it has some.
    if (ofFirst.empty()) queue.turns.push_back(owners.front());
    ofFirst.push_back(Job{std::move(owners), std::move(job)});
    ++queue.count;
  }
  wake_.notify_one();
  return true;
}

// Must not be called from a job, since a thread cannot join itself.
void HashingPool::Stop() {
  std::vector<Job> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    for (Queue* queue : {&logIns_, &signUps_}) {
      for (auto& [owner, jobs] : queue->waiting) {
        for (Job& job : jobs) dropped.push_back(std::move(job));
      }
      queue->waiting.clear();
      queue->turns.clear();
      queue->count = 0;
    }
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  // Dropped outside the lock: a job may own a connection whose end does more work.
  dropped.clear();
}

HashingPool::Queue* HashingPool::NextLane() {
  const bool logIn = logIns_.count > 0;
  const bool signUp = signUps_.count > 0 && signUps_.running < maxSignUpsRunning_;
  if (logIn && signUp) {
    // Called with the lock held. The turn flips only when both lanes could run, so they then
    // alternate.
    signUpTurn_ = !signUpTurn_;
    return signUpTurn_ ? &signUps_ : &logIns_;
  }
  if (logIn) return &logIns_;
  if (signUp) return &signUps_;
  return nullptr;
}

HashingPool::Job HashingPool::Take(Queue& queue) {
  const std::string owner = std::move(queue.turns.front());
  queue.turns.pop_front();
  const auto jobs = queue.waiting.find(owner);
  Job job = std::move(jobs->second.front());
  jobs->second.pop_front();
  if (jobs->second.empty()) {
    queue.waiting.erase(jobs);
  } else {
    // Back to the end of the line: if A has three jobs waiting and B one, they run A, B, A, A.
    queue.turns.push_back(owner);
  }
  --queue.count;
  ++queue.running;
  return job;
}

void HashingPool::Finished(Queue& queue, const Job& job) {
  --queue.running;
  for (const std::string& owner : job.owners) {
    const auto found = ofOwner_.find(owner);
    // Given back when the job ends, not when it is taken, so running jobs count towards the cap;
    // erasing at zero keeps the map to active owners.
    if (found != ofOwner_.end() && --found->second <= 0) ofOwner_.erase(found);
  }
}

void HashingPool::Work() {
  while (true) {
    Job job;
    Queue* lane = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [this, &lane] { return stopping_ || (lane = NextLane()) != nullptr; });
      if (stopping_) return;
      job = Take(*lane);
    }
    // An exception leaving the job would end the process, so jobs must handle their own.
    job.run();
    {
      std::lock_guard<std::mutex> guard(lock_);
      Finished(*lane, job);
    }
    // A sign-up that ends may let another start.
    wake_.notify_one();
  }
}

}  // namespace korvana::service
