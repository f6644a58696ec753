// DES (FIPS 46) on blocks given as hexadecimal text.
#ifndef OSTREL_CRYPTO_DES_HEX_H_
#define OSTREL_CRYPTO_DES_HEX_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

// The key of the database field codec.
inline constexpr const char* kFieldKey = "d41e8a07c3b9562f";

// One block: 16 hex digits in, 16 upper-case hex digits (plus terminator) out,
// key as 16 hex digits; direction 1 encrypts, -1 decrypts. 0 done, -1 when
// the block is not 16 hex digits or the direction is neither.
int DesHexBlock(const char* block, const char* key, char* output, int direction);

// Upper-case hex of `length` bytes (at most 2047) with every whole group of 16
// digits encrypted; the rest copied. Writes 2 * length characters and a
// terminator. Returns 1.
int DesHexEncode(const uint8_t* bytes, char* output, const char* key, int length);

// Reverse of DesHexEncode over `text_length` characters (at most 8192):
// writes text_length / 2 bytes. 1 done, 0 when the text is too long.
int DesHexDecode(const char* text, uint8_t* output, const char* key, int text_length);

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_DES_HEX_H_
