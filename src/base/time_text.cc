#include "base/time_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/local_time.h"

namespace ostrel {

namespace {

// Decimal digits at text[pos], at most `width` of them, stopping at the first
// non-digit.
int ReadNumber(const char* text, int pos, int width) {
  int value = 0;
  for (int i = pos; i < pos + width && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

long ParseTimeText(const char* text, int length) {
  if (text == nullptr || length != 19) return 0;
  platform::LocalTime t;
  t.year = ReadNumber(text, 0, 4);
  t.month = ReadNumber(text, 5, 2);
  t.day = ReadNumber(text, 8, 2);
  t.hour = ReadNumber(text, 11, 2);
  t.minute = ReadNumber(text, 14, 2);
  t.second = ReadNumber(text, 17, 2);
  bool year_ok = (t.year == 1970 && t.hour >= 8) || (t.year >= 1971 && t.year <= 2098);
  if (!year_ok || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    return 0;
  }
  int64_t seconds = 0;
  // East of UTC+8 the earliest accepted texts lie before 1970: no valid time.
  if (!platform::FromLocalTime(t, &seconds) || seconds < 0) return 0;
  return static_cast<long>(seconds);
}

void FormatTimeText(long seconds, char* out) {
  platform::LocalTime t = platform::ToLocalTime(seconds);
  std::snprintf(out, 20, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
}

}  // namespace ostrel
