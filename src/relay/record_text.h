// Reading and writing the text fields of an event record, which a host may
// fill to the last byte without a terminator.
#ifndef OSTREL_RELAY_RECORD_TEXT_H_
#define OSTREL_RELAY_RECORD_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrel {

// The field's text: up to its first zero byte or its end.
template <size_t N>
std::string RecordText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Clears the field and copies at most N - 1 bytes of `text` into it.
template <size_t N>
void SetRecordText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

}  // namespace ostrel

#endif  // OSTREL_RELAY_RECORD_TEXT_H_
