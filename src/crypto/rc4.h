#ifndef OSTREL_CRYPTO_RC4_H_
#define OSTREL_CRYPTO_RC4_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

// The file key: 25 bytes, always passed with its length (it holds a control
// byte, so it is no C string).
inline constexpr size_t kFileKeyLength = 25;
extern const uint8_t kFileKey[kFileKeyLength];

// RC4 without discarded key-stream bytes; encrypts and decrypts alike.
// Returns 1, or 0 (output untouched) when the key is missing or its length is
// not 1..255, the input is missing or empty, or the output is missing or
// smaller than the input.
int Rc4Crypt(const uint8_t* key, int key_length, const uint8_t* input, int input_length,
             uint8_t* output, int output_size);

// Rc4Crypt under the file key.
int Rc4FileKey(const void* input, int input_length, void* output, int output_size);

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_RC4_H_
