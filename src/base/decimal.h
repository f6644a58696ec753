// Decimal numbers at the front of texts, read as the C library's atoi reads
// them but without its undefined overflow.
#ifndef OSTREL_BASE_DECIMAL_H_
#define OSTREL_BASE_DECIMAL_H_

#include <cstdint>
#include <string_view>

namespace ostrel {

// Blanks, an optional sign, then digits up to the first other character; 0
// when there are none. Values beyond 32 bits saturate, as the Windows C
// library's atoi does.
inline int32_t DecimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace ostrel

#endif  // OSTREL_BASE_DECIMAL_H_
