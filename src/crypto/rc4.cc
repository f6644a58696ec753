#include "crypto/rc4.h"

#include <cstring>
#include <utility>

namespace ostrel {

const uint8_t kFileKey[kFileKeyLength] = {'d', '~', ';', ':', '_', '<',  '^', '!', '#',
                                          'w', 'G', 'R', 'T', 'Y', '!',  'V', 'k', '=',
                                          '-', '8', '(', 'M', 'P', 0x07, 'q'};

int Rc4Crypt(const uint8_t* key, int key_length, const uint8_t* input, int input_length,
             uint8_t* output, int output_size) {
  if (key == nullptr || key_length < 1 || key_length > 255) return 0;
  if (input == nullptr || input_length <= 0) return 0;
  if (output == nullptr || output_size < input_length) return 0;

  uint8_t s[256];
  for (int n = 0; n < 256; ++n) s[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + s[i] + key[i % key_length]);
    std::swap(s[i], s[j]);
  }

  // Input and output may be the same buffer.
  if (output != input) std::memmove(output, input, input_length);
  uint8_t i = 0;
  j = 0;
  for (int n = 0; n < input_length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    output[n] ^= s[static_cast<uint8_t>(s[i] + s[j])];
  }
  return 1;
}

int Rc4FileKey(const void* input, int input_length, void* output, int output_size) {
  return Rc4Crypt(kFileKey, kFileKeyLength, static_cast<const uint8_t*>(input), input_length,
                  static_cast<uint8_t*>(output), output_size);
}

}  // namespace ostrel
