/*
 * Gives the service its time, which can follow the system clock, run shifted from it or stand
 * still, and converts between times and local text. Now reads two atomics that SetNow and Freeze
 * write: a frozen time wins over the offset.
 */
#include "service/Clock.h"

#include <cstdio>

namespace korvana::service {

std::time_t Clock::Now() const {
  // Loaded once, so the test and the returned value cannot disagree when another thread changes
  // it.
  const std::int64_t frozenAt = frozenAt_.load();
  if (frozenAt != kRunning) return static_cast<std::time_t>(frozenAt);
  return std::time(nullptr) + static_cast<std::time_t>(offsetSeconds_.load());
}

void Clock::SetNow(std::time_t when) {
  // The offset goes in before the freeze is lifted, so a thread that finds the clock running again
  // already uses the new offset.
  offsetSeconds_.store(static_cast<std::int64_t>(when - std::time(nullptr)));
  frozenAt_.store(kRunning);
}

void Clock::Freeze(std::time_t when) { frozenAt_.store(static_cast<std::int64_t>(when)); }

std::string Clock::FormatLocal(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(text, length);
}

bool Clock::ParseLocal(const std::string& text, std::time_t& when) {
  std::tm local{};
  char rest = 0;
  // The last %c catches trailing text: "2024-03-05 10:20:30x" yields seven fields and is refused.
  const int fields =
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon,
                  &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &rest);
  if (fields != 6) return false;
  const std::tm asTyped = local;
  // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  when = std::mktime(&local);
  // mktime quietly normalises 31 February into March; a typo should not move the clock.
  return when != static_cast<std::time_t>(-1) && local.tm_mday == asTyped.tm_mday &&
         local.tm_mon + 1 == asTyped.tm_mon && local.tm_hour == asTyped.tm_hour;
}

std::time_t Clock::StartOfLocalDay(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Midnight may have another daylight saving state than the given time, so mktime works it out.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace korvana::service
