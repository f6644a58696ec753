#ifndef OSTREL_CRYPTO_HEX_H_
#define OSTREL_CRYPTO_HEX_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

// Two upper-case digits per byte, no terminator.
void HexEncodeUpper(const uint8_t* bytes, size_t length, char* text);
// `text_length` / 2 bytes. Does not validate: a non-hex character gives the
// low four bits of (character + 9) above 0x40, else of the character.
void HexDecode(const char* text, size_t text_length, uint8_t* bytes);
// 0..15, or -1 for a character that is no hex digit.
int HexDigitValue(char c);

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_HEX_H_
