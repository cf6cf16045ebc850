// The hashing threads: jobs run there, not on the thread that submits them; full queues and
// busy owners are refused instead of remembered; owners take turns, and sign-ups leave a
// thread to log-ins.

#include "service/api/HashingPool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvana::service::test {
namespace {

using Lane = HashingPool::Lane;

// Jobs that block until released, and a record of the order in which jobs ran.
class Gate {
 public:
  std::function<void()> Blocking(std::string name) {
    return [this, name] {
      std::unique_lock<std::mutex> guard(lock_);
      ran_.push_back(name);
      changed_.notify_all();
      changed_.wait(guard, [this] { return open_; });
    };
  }
  std::function<void()> Recording(std::string name) {
    return [this, name] {
      std::lock_guard<std::mutex> guard(lock_);
      ran_.push_back(name);
      changed_.notify_all();
    };
  }
  // Waits until `count` jobs have started; false after 20 s.
  bool AwaitStarted(std::size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(20),
                             [this, count] { return ran_.size() >= count; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    changed_.notify_all();
  }
  std::vector<std::string> Ran() {
    std::lock_guard<std::mutex> guard(lock_);
    return ran_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> ran_;
  bool open_ = false;
};

TEST(HashingPoolTest, JobsRunOnThePoolsOwnThreads) {
  HashingPool pool(1, 4, 4);
  std::mutex lock;
  std::condition_variable done;
  std::thread::id ranOn;
  ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:a"}, [&] {
    std::lock_guard<std::mutex> guard(lock);
    ranOn = std::this_thread::get_id();
    done.notify_all();
  }));
  std::unique_lock<std::mutex> guard(lock);
  ASSERT_TRUE(
      done.wait_for(guard, std::chrono::seconds(20), [&] { return ranOn != std::thread::id(); }));
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(HashingPoolTest, AFullLaneOrABusyOwnerRefusesAndAStoppedPoolTakesNothing) {
  HashingPool pool(1, 2, 2);
  Gate gate;
  ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:a", "a:1"}, gate.Blocking("running")));
  ASSERT_TRUE(gate.AwaitStarted(1));
  EXPECT_TRUE(pool.Submit(Lane::LogIn, {"p:b", "a:1"}, [] {})) << "the account's second";
  EXPECT_FALSE(pool.Submit(Lane::LogIn, {"p:c", "a:1"}, [] {})) << "the account's third";
  EXPECT_TRUE(pool.Submit(Lane::LogIn, {"p:c", "a:2"}, [] {})) << "another account";
  EXPECT_FALSE(pool.Submit(Lane::LogIn, {"p:d", "a:3"}, [] {})) << "the lane holds two waiting";
  EXPECT_TRUE(pool.Submit(Lane::SignUp, {"p:d"}, [] {})) << "sign-ups wait apart";
  gate.Open();
  pool.Stop();
  EXPECT_FALSE(pool.Submit(Lane::LogIn, {"p:e"}, [] {}));
}

// One owner's flood delays another owner by one job at a time, not by the whole flood.
TEST(HashingPoolTest, OwnersTakeTurns) {
  HashingPool pool(1, 16, 8);
  Gate gate;
  ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:x"}, gate.Blocking("x")));
  ASSERT_TRUE(gate.AwaitStarted(1));
  for (const char* name : {"a1", "a2", "a3", "a4"}) {
    ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:a"}, gate.Recording(name)));
  }
  ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:b"}, gate.Recording("b1")));
  ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:b"}, gate.Recording("b2")));
  gate.Open();
  ASSERT_TRUE(gate.AwaitStarted(7));
  EXPECT_EQ(gate.Ran(), (std::vector<std::string>{"x", "a1", "b1", "a2", "b2", "a3", "a4"}));
}

// With every thread but one taken by sign-ups, a log-in still runs at once.
TEST(HashingPoolTest, SignUpsLeaveAThreadToLogIns) {
  HashingPool pool(2, 16, 8);
  Gate gate;
  ASSERT_TRUE(pool.Submit(Lane::SignUp, {"p:a"}, gate.Blocking("s1")));
  ASSERT_TRUE(pool.Submit(Lane::SignUp, {"p:b"}, gate.Blocking("s2")));
  ASSERT_TRUE(gate.AwaitStarted(1));
  ASSERT_TRUE(pool.Submit(Lane::LogIn, {"p:c"}, gate.Recording("login")));
  ASSERT_TRUE(gate.AwaitStarted(2));
  EXPECT_EQ(gate.Ran(), (std::vector<std::string>{"s1", "login"}))
      << "the second sign-up waits for the first";
  gate.Open();
  ASSERT_TRUE(gate.AwaitStarted(3));
  EXPECT_EQ(gate.Ran().back(), "s2");
}

}  // namespace
}  // namespace korvana::service::test
