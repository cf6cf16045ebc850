// The hall cache keeps answers within its byte bound, whatever filters members type.

#include "service/api/HallCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace korvana::service::test {
namespace {

// Checks that HallCache bounds the bytes it holds, by storing answers of known size under filter
// texts and reading back Bytes and Find. Each test reads the generation once and passes that same
// value to its Store and Find calls.
std::shared_ptr<const std::string> AnswerOf(std::size_t bytes) {
  return std::make_shared<const std::string>(bytes, 'x');
}

TEST(HallCacheTest, ManyFiltersStayWithinTheByteBound) {
  HallCache cache(true, 10000);
  const std::uint64_t generation = cache.Generation();
  cache.Store("", generation, AnswerOf(3000));
  for (int i = 0; i < 300; ++i) {
    cache.Store(std::to_string(i), generation, AnswerOf(1000));
    EXPECT_LE(cache.Bytes(), 10000u) << "after filter " << i;
  }
  // It was stored first, so dropping strictly by age would have lost it long before filter 299.
  EXPECT_NE(cache.Find("", generation), nullptr) << "the unfiltered hall goes last";
  EXPECT_NE(cache.Find("299", generation), nullptr) << "the newest answer is kept";
}

TEST(HallCacheTest, AnAnswerLargerThanTheBoundIsNotKept) {
  HallCache cache(true, 10000);
  const std::uint64_t generation = cache.Generation();
  cache.Store("", generation, AnswerOf(20000));
  EXPECT_EQ(cache.Find("", generation), nullptr);
  EXPECT_EQ(cache.Bytes(), 0u);
}

TEST(HallCacheTest, StoringAFilterAgainReplacesItsBytes) {
  HallCache cache(true, 10000);
  const std::uint64_t generation = cache.Generation();
  for (int i = 0; i < 20; ++i) cache.Store("99", generation, AnswerOf(4000));
  // The key counts too: 4000 bytes of answer and 2 of "99". Twenty stores leave one entry, not a
  // sum.
  EXPECT_EQ(cache.Bytes(), 4002u);
  cache.Invalidate();
  EXPECT_EQ(cache.Bytes(), 0u);
  EXPECT_EQ(cache.Find("99", generation), nullptr);
}

TEST(HallCacheTest, ConnectionsShareOneCopyOfAnAnswer) {
  HallCache cache(true, 10000);
  const std::uint64_t generation = cache.Generation();
  cache.Store("", generation, AnswerOf(100));
  // Comparing the raw pointers shows one shared string; two equal copies would fail here.
  EXPECT_EQ(cache.Find("", generation).get(), cache.Find("", generation).get());
}

}  // namespace
}  // namespace korvana::service::test
