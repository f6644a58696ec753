// Wall-clock time and its local calendar form.
#ifndef OSTREL_PLATFORM_LOCAL_TIME_H_
#define OSTREL_PLATFORM_LOCAL_TIME_H_

#include <cstdint>

namespace ostrel::platform {

struct LocalTime {
  int year = 0;    // e.g. 2026
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59 (60 on a leap second)

  bool operator==(const LocalTime&) const = default;
};

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t NowSeconds();
// Monotonic milliseconds, for time-outs and periods.
int64_t MonotonicMilliseconds();

// Local calendar time of `seconds` in the process's time zone.
LocalTime ToLocalTime(int64_t seconds);
// Seconds of a local calendar time, the system deciding daylight saving
// (mktime with tm_isdst = -1). False when it cannot be represented.
bool FromLocalTime(const LocalTime& local, int64_t* seconds);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_LOCAL_TIME_H_
