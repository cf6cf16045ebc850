// The hashing threads: jobs run there, not on the thread that submits them, and a full queue
// refuses more instead of growing.

#include "service/HashingPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace korvana::service::test {
namespace {

TEST(HashingPoolTest, JobsRunOnThePoolsOwnThreads) {
  HashingPool pool(1, 4);
  std::mutex lock;
  std::condition_variable done;
  std::thread::id ranOn;
  ASSERT_TRUE(pool.Submit([&] {
    std::lock_guard<std::mutex> guard(lock);
    ranOn = std::this_thread::get_id();
    done.notify_all();
  }));
  std::unique_lock<std::mutex> guard(lock);
  ASSERT_TRUE(
      done.wait_for(guard, std::chrono::seconds(20), [&] { return ranOn != std::thread::id(); }));
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(HashingPoolTest, AFullQueueRefusesAndAStoppedPoolTakesNothing) {
  HashingPool pool(1, 1);
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool release = false;
  ASSERT_TRUE(pool.Submit([&] {
    std::unique_lock<std::mutex> guard(lock);
    started = true;
    changed.notify_all();
    changed.wait(guard, [&] { return release; });
  }));
  {
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return started; }));
  }
  EXPECT_TRUE(pool.Submit([] {})) << "one may wait";
  EXPECT_FALSE(pool.Submit([] {})) << "a second may not";
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
  }
  changed.notify_all();
  pool.Stop();
  EXPECT_FALSE(pool.Submit([] {}));
}

}  // namespace
}  // namespace korvana::service::test
