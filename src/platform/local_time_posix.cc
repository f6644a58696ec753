/*
 * Converts between epoch seconds and local calendar fields through localtime_r and mktime.
 * FromLocalTime checks the fields first, so an impossible date is refused rather than carried into
 * the next month.
 */
#include <ctime>

#include "platform/local_time.h"

namespace ostrel::platform {

namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Leap years follow the Gregorian rule: 2024 and 2000 have a 29th of February, 1900 does not.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// mktime would quietly carry an impossible date into the next month or year.
bool IsValid(const LocalTime& t) {
  // Year 1900 or later keeps tm_year non-negative, and second 60 is allowed for a leap second;
  // 2025-02-29 is refused here.
  return t.year >= 1900 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

}  // namespace

int64_t NowSeconds() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Sub-millisecond part is truncated: 3 s and 999999999 ns give 3999 ms.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

LocalTime ToLocalTime(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm parts{};
  LocalTime local;
  // On failure the all-zero LocalTime is returned, which IsValid would reject.
  if (localtime_r(&t, &parts) == nullptr) return local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  local.second = parts.tm_sec;
  return local;
}

bool FromLocalTime(const LocalTime& local, int64_t* seconds) {
  if (!IsValid(local)) return false;
  tm parts{};
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  parts.tm_isdst = -1;
  // -1 is both the error result and a valid time; mktime sets tm_wday only
  // when it succeeds.
  parts.tm_wday = -1;
  time_t t = mktime(&parts);
  // A result of -1 with tm_wday filled in is the real second before 1970 UTC and is accepted.
  if (t == static_cast<time_t>(-1) && parts.tm_wday == -1) return false;
  *seconds = static_cast<int64_t>(t);
  return true;
}

}  // namespace ostrel::platform
