#include "service/api/Clock.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace korvana::service {

std::time_t Clock::Now() const {
  const std::int64_t frozenAt = frozenAt_.load();
  if (frozenAt != kRunning) return static_cast<std::time_t>(frozenAt);
  return std::time(nullptr) + static_cast<std::time_t>(offsetSeconds_.load());
}

void Clock::SetNow(std::time_t when) {
  offsetSeconds_.store(static_cast<std::int64_t>(when - std::time(nullptr)));
  frozenAt_.store(kRunning);
}

void Clock::Freeze(std::time_t when) { frozenAt_.store(static_cast<std::int64_t>(when)); }

std::string Clock::FormatLocal(std::time_t when) {
  LocalText text;
  return std::string(FormatLocal(when, text));
}

std::string_view Clock::FormatLocal(std::time_t when, LocalText& text) {
  // Every record of every list answer carries a time: the offset from UTC is looked up once per
  // quarter of an hour (when no change of offset falls inside it) and the rest is arithmetic.
  // A hall spans many quarters, so each worker keeps the offsets of up to 256 of them.
  struct KnownQuarter {
    std::time_t start = 1;  // never the start of a quarter
    long offset = 0;
  };
  constexpr std::size_t kKnownQuarters = 256;
  thread_local std::array<KnownQuarter, kKnownQuarters> known;
  // Four-digit years only; anything else is no real time and takes the long way.
  if (when < kYearOne || when > kYear9999) return FormatLocalSlowly(when, text);
  const std::time_t quarter = when - (((when % kQuarterHour) + kQuarterHour) % kQuarterHour);
  const auto slot = static_cast<std::size_t>(quarter / kQuarterHour) % kKnownQuarters;
  KnownQuarter& cached = known[slot];
  if (cached.start != quarter) {
    std::tm start{};
    std::tm end{};
    const std::time_t last = quarter + kQuarterHour - 1;
    if (localtime_r(&quarter, &start) == nullptr || localtime_r(&last, &end) == nullptr) return {};
    if (start.tm_gmtoff != end.tm_gmtoff) return FormatLocalSlowly(when, text);
    cached = {quarter, start.tm_gmtoff};
  }
  return FormatCivil(when + cached.offset, text);
}

std::string_view Clock::FormatLocalSlowly(std::time_t when, LocalText& text) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
  return std::string_view(text.data(), length);
}

std::string_view Clock::FormatCivil(std::time_t local, LocalText& text) {
  std::int64_t days = local / 86400;
  std::int64_t seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // The times of one list fall on few days: the date of the last one is kept.
  thread_local std::int64_t cachedDays = INT64_MIN;
  thread_local LocalText cachedDate{};
  if (days != cachedDays) {
    FormatDate(days, cachedDate);
    cachedDays = days;
  }
  constexpr std::size_t kDateSize = 10;
  std::copy_n(cachedDate.begin(), kDateSize, text.begin());
  text[kDateSize] = ' ';
  PutDigits(text.data() + 11, 2, seconds / 3600);
  text[13] = ':';
  PutDigits(text.data() + 14, 2, seconds / 60 % 60);
  text[16] = ':';
  PutDigits(text.data() + 17, 2, seconds % 60);
  return std::string_view(text.data(), 19);
}

void Clock::FormatDate(std::int64_t days, LocalText& text) {
  // Days since 1970-01-01 to year, month and day (the proleptic Gregorian calendar).
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  PutDigits(text.data(), 4, year);
  text[4] = '-';
  PutDigits(text.data() + 5, 2, month);
  text[7] = '-';
  PutDigits(text.data() + 8, 2, day);
}

void Clock::PutDigits(char* at, std::size_t digits, std::int64_t value) {
  for (std::size_t i = digits; i > 0; --i, value /= 10) {
    at[i - 1] = static_cast<char>('0' + value % 10);
  }
}

bool Clock::ParseLocal(const std::string& text, std::time_t& when) {
  std::tm local{};
  char rest = 0;
  const int fields =
      std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &local.tm_year, &local.tm_mon,
                  &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &rest);
  if (fields != 6) return false;
  const std::tm asTyped = local;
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
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace korvana::service
