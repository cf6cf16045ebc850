// The service's times as the client shows them: the quick formatting agrees with the C
// library's local time everywhere.

#include "service/api/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Runs the test body under another time zone and puts the old one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(ClockTest, FormatLocalAgreesWithTheLibraryAroundChangesOfOffset) {
  // Daylight saving of an hour, of half an hour (at 02:00 local), and a zone that moved its
  // offset for good. The times are visited forwards, backwards and interleaved with times a
  // whole number of remembered quarters apart, which share a place in the worker's memory.
  // Each zone runs on a thread of its own, as a worker that started under that zone.
  for (const char* zone : {"America/New_York", "Australia/Lord_Howe", "Pacific/Apia"}) {
    ZoneScope scope(zone);
    std::thread([zone] {
      std::vector<std::time_t> times;
      for (std::time_t when = 1288000000; when < 1330000000; when += 450 + 7) times.push_back(when);
      for (std::size_t i = 0; i < times.size(); ++i) {
        const std::time_t forwards = times[i];
        const std::time_t backwards = times[times.size() - 1 - i];
        const std::time_t sharingPlace = forwards + std::time_t{256} * 900 * (i % 3 + 1);
        for (const std::time_t when : {forwards, backwards, sharingPlace}) {
          ASSERT_EQ(Clock::FormatLocal(when), LibraryFormat(when)) << zone << " " << when;
        }
      }
    }).join();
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
