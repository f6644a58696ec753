/*
 * Checks conversion between epoch seconds and broken-down LocalTime in the zone set through TZ,
 * date validation, and the wall and monotonic clocks. UseTimeZone calls tzset after setenv so that
 * the C library picks up the new zone before the next conversion.
 */
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/env.h"

namespace ostrel::platform {

// Found by argument-dependent lookup, so outside the unnamed namespace.
std::ostream& operator<<(std::ostream& out, const LocalTime& t) {
  return out << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":"
             << t.second;
}

namespace {

void UseTimeZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

struct Case {
  const char* zone;
  int64_t seconds;
  LocalTime local;
};

// Each case converts seconds to local time and back in its zone. 2147483648 lies past the 32-bit
// time_t range, and the New York pair falls on either side of daylight saving, four and five hours
// behind UTC.
TEST(LocalTimeTest, ConvertsBothWaysInTheProcessTimeZone) {
  const Case cases[] = {
      {"Asia/Shanghai", 0, {1970, 1, 1, 8, 0, 0}},
      {"Asia/Shanghai", 946684800, {2000, 1, 1, 8, 0, 0}},
      {"Asia/Shanghai", 1700000000, {2023, 11, 15, 6, 13, 20}},
      {"Asia/Shanghai", 1709179200, {2024, 2, 29, 12, 0, 0}},
      {"Asia/Shanghai", 2147483648, {2038, 1, 19, 11, 14, 8}},  // past 32-bit time_t
      {"Asia/Shanghai", 1735660799, {2024, 12, 31, 23, 59, 59}},
      // Daylight saving is the system's to decide.
      {"America/New_York", 1720108800, {2024, 7, 4, 12, 0, 0}},
      {"America/New_York", 1735146000, {2024, 12, 25, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    UseTimeZone(c.zone);
    EXPECT_EQ(ToLocalTime(c.seconds), c.local) << c.zone << " " << c.seconds;
    int64_t seconds = -1;
    EXPECT_TRUE(FromLocalTime(c.local, &seconds)) << c.local;
    EXPECT_EQ(seconds, c.seconds) << c.zone << " " << c.local;
  }
}

// Out-of-range fields such as month 13, February 29 of 2023, hour 24 or year 0 make FromLocalTime
// fail without writing its output, rather than being carried into the next field.
TEST(LocalTimeTest, ImpossibleDatesAreRefusedNotCarried) {
  UseTimeZone("Asia/Shanghai");
  const LocalTime bad[] = {
      {2023, 0, 1, 0, 0, 0},  {2023, 13, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0},
      {2024, 2, 30, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 1, 0, 0, 0, 0},
      {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 60, 0}, {2024, 1, 1, 0, 0, 61},
      {2024, 1, 1, -1, 0, 0}, {0, 1, 1, 0, 0, 0},
  };
  for (const LocalTime& t : bad) {
    int64_t seconds = 12345;
    EXPECT_FALSE(FromLocalTime(t, &seconds)) << t;
    EXPECT_EQ(seconds, 12345) << t;
  }
  // One second before the epoch is a time like any other, not an error.
  UseTimeZone("UTC");
  // In UTC a result of -1 must count as success, so -1 cannot serve as an error value.
  int64_t seconds = 0;
  EXPECT_TRUE(FromLocalTime({1969, 12, 31, 23, 59, 59}, &seconds));
  EXPECT_EQ(seconds, -1);
}

// Wall time must agree with time() within one second, and a 30 ms sleep must advance the monotonic
// clock by at least 30.
TEST(LocalTimeTest, ClocksMove) {
  int64_t wall = NowSeconds();
  EXPECT_LE(std::abs(wall - static_cast<int64_t>(time(nullptr))), 1);
  int64_t start = MonotonicMilliseconds();
  SleepMilliseconds(30);
  EXPECT_GE(MonotonicMilliseconds() - start, 30);
}

}  // namespace
}  // namespace ostrel::platform
