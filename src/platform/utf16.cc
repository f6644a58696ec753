/*
 * Decodes little-endian UTF-16 into UTF-8, joining surrogate pairs and writing each code point as
 * one to four bytes.
 */
#include "platform/utf16.h"

namespace ostrel::platform {

std::string Utf16LeToUtf8(const uint8_t* bytes, size_t units) {
  std::string out;
  auto put = [&out](uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  // Unit i is its low byte plus its high byte shifted left by 8, so the bytes 0x41 0x00 give 0x41.
  auto unit = [bytes](size_t i) -> uint32_t { return bytes[2 * i] | bytes[2 * i + 1] << 8; };
  for (size_t i = 0; i < units && unit(i) != 0; ++i) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
        unit(i + 1) < 0xE000) {
      // A high surrogate followed by a low one is one code point: 0xD83D, 0xDE00 give 0x10000 +
      // (0x3D << 10) + 0x200 = 0x1F600, written as four bytes, and ++i skips the low unit.
      put(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace ostrel::platform
