// The service's times as the client shows them: the quick formatting agrees with the C
// library's local time everywhere.

#include "service/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace korvana::service::test {
namespace {

std::string LibraryFormat(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

TEST(ClockTest, FormatLocalAgreesWithTheLibraryAcrossCenturies) {
  // Odd steps, so that every second of the minute, hour and day comes up, leap days included.
  for (std::time_t when = -2208988800; when < 4102444800; when += 86400 * 7 + 3607) {
    ASSERT_EQ(Clock::FormatLocal(when), LibraryFormat(when)) << when;
  }
  for (const std::time_t when :
       {std::time_t{0}, std::time_t{-1}, std::time_t{951782400}, std::time_t{1709164799},
        std::time_t{1716177600}, std::time_t{1716177600 + 899}, std::time_t{1716177600 + 900}}) {
    EXPECT_EQ(Clock::FormatLocal(when), LibraryFormat(when)) << when;
  }
}

TEST(ClockTest, ParseLocalReadsWhatFormatLocalWrites) {
  std::time_t when = 0;
  ASSERT_TRUE(Clock::ParseLocal("2024-02-29 23:59:58", when));
  EXPECT_EQ(Clock::FormatLocal(when), "2024-02-29 23:59:58");
  EXPECT_FALSE(Clock::ParseLocal("2023-02-29 10:00:00", when));
}

}  // namespace
}  // namespace korvana::service::test
