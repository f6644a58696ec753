/*
 * Converts bytes to upper-case hex and back. Decoding uses a lenient per-character rule instead of
 * validating. HexDigitValue is the strict check for a single digit.
 */
#include "crypto/hex.h"

namespace ostrel {

void HexEncodeUpper(const uint8_t* bytes, size_t length, char* text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t n = 0; n < length; ++n) {
    text[2 * n] = kDigits[bytes[n] >> 4];
    text[2 * n + 1] = kDigits[bytes[n] & 0x0F];
  }
}

// Deliberately lenient: stored texts were produced with exactly this rule.
static uint8_t LenientNibble(char c) {
  const auto u = static_cast<uint8_t>(c);
  // For example, 'A' (0x41) becomes 0x4A, giving 10; 'a' (0x61) becomes 0x6A, also 10; '7' (0x37)
  // stays and gives 7.
  return static_cast<uint8_t>((u > 0x40 ? u + 9 : u) & 0x0F);
}

void HexDecode(const char* text, size_t text_length, uint8_t* bytes) {
  // A trailing odd character is ignored; text_length 5 writes 2 bytes.
  for (size_t n = 0; n + 1 < text_length; n += 2) {
    bytes[n / 2] = static_cast<uint8_t>(LenientNibble(text[n]) << 4 | LenientNibble(text[n + 1]));
  }
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace ostrel
