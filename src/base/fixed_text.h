// Texts in fixed-size fields of records, packets and caller buffers. Such a
// field may be filled to its last byte without a terminator, so it is read
// only to its end; and every copy into one is bounded by its size.
#ifndef OSTREL_BASE_FIXED_TEXT_H_
#define OSTREL_BASE_FIXED_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ostrel {

// The text of `size` bytes at `field`: up to its first zero byte or its end.
inline std::string FixedText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

template <size_t N>
std::string FixedText(const char (&field)[N]) {
  return FixedText(field, N);
}

// Copies at most size - 1 bytes of `text` and terminates; nothing when size
// is 0. The rest of the buffer is left as it was.
inline void CopyBounded(std::string_view text, char* out, size_t size) {
  if (size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Clears the field and copies at most N - 1 bytes of `text` into it.
template <size_t N>
void SetFixedText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size() < N ? text.size() : N - 1);
}

}  // namespace ostrel

#endif  // OSTREL_BASE_FIXED_TEXT_H_
