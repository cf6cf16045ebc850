#pragma once

// The service's idea of "now". Tests and demos move it; the service reads it on every request.

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace korvana::service {

class Clock {
 public:
  std::time_t Now() const;

  // From here on Now() runs on from `when` at the pace of the real clock.
  void SetNow(std::time_t when);
  // From here on Now() is `when` and stands still, until the next SetNow or Freeze.
  void Freeze(std::time_t when);

  // Room for a time as FormatLocal writes it.
  using LocalText = std::array<char, 32>;

  // "YYYY-MM-DD HH:MM:SS" in the service's local time.
  static std::string FormatLocal(std::time_t when);
  // The same written into `text`, for the lists that format a time for every record; the view
  // is of `text`.
  static std::string_view FormatLocal(std::time_t when, LocalText& text);
  // Parses the same form (local time); false when it is not a valid time of that form.
  static bool ParseLocal(const std::string& text, std::time_t& when);
  // The first second of the local calendar day that holds `when`.
  static std::time_t StartOfLocalDay(std::time_t when);

 private:
  static constexpr std::int64_t kRunning = INT64_MIN;
  static constexpr std::time_t kQuarterHour = 15 * 60;
  static constexpr std::time_t kYearOne = -62135596800 + 2 * 86400;   // 0001-01-03 UTC
  static constexpr std::time_t kYear9999 = 253402300799 - 2 * 86400;  // 9999-12-29 UTC

  static std::string_view FormatLocalSlowly(std::time_t when, LocalText& text);
  // "YYYY-MM-DD HH:MM:SS" of seconds counted from 1970-01-01 00:00:00 of the local calendar.
  static std::string_view FormatCivil(std::time_t local, LocalText& text);
  // "YYYY-MM-DD" of days counted from 1970-01-01.
  static void FormatDate(std::int64_t days, LocalText& text);
  // The value's last `digits` decimal digits, with leading zeros.
  static void PutDigits(char* at, std::size_t digits, std::int64_t value);

  std::atomic<std::int64_t> offsetSeconds_{0};
  std::atomic<std::int64_t> frozenAt_{kRunning};
};

}  // namespace korvana::service
