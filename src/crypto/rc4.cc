#include "crypto/rc4.h"

#include <array>
#include <cstring>
#include <utility>

namespace ostrel {

const uint8_t kFileKey[kFileKeyLength] = {'d', '~', ';', ':', '_', '<',  '^', '!', '#',
                                          'w', 'G', 'R', 'T', 'Y', '!',  'V', 'k', '=',
                                          '-', '8', '(', 'M', 'P', 0x07, 'q'};

namespace {

struct Rc4State {
  uint8_t s[256];
};

Rc4State Schedule(const uint8_t* key, int key_length) {
  Rc4State state;
  for (int n = 0; n < 256; ++n) state.s[n] = static_cast<uint8_t>(n);
  uint8_t j = 0;
  for (int i = 0, k = 0; i < 256; ++i, k = k + 1 == key_length ? 0 : k + 1) {
    j = static_cast<uint8_t>(j + state.s[i] + key[k]);
    std::swap(state.s[i], state.s[j]);
  }
  return state;
}

// XORs the key stream of a freshly scheduled `state` into `output`, which
// holds a copy of the input.
void Stream(Rc4State state, uint8_t* output, int length) {
  uint8_t* s = state.s;
  uint8_t i = 0;
  uint8_t j = 0;
  for (int n = 0; n < length; ++n) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s[i]);
    std::swap(s[i], s[j]);
    output[n] ^= s[static_cast<uint8_t>(s[i] + s[j])];
  }
}

bool ValidArguments(const uint8_t* input, int input_length, const uint8_t* output,
                    int output_size) {
  return input != nullptr && input_length > 0 && output != nullptr && output_size >= input_length;
}

}  // namespace

int Rc4Crypt(const uint8_t* key, int key_length, const uint8_t* input, int input_length,
             uint8_t* output, int output_size) {
  if (key == nullptr || key_length < 1 || key_length > 255) return 0;
  if (!ValidArguments(input, input_length, output, output_size)) return 0;
  // Input and output may be the same buffer.
  if (output != input) std::memmove(output, input, input_length);
  Stream(Schedule(key, key_length), output, input_length);
  return 1;
}

int Rc4FileKey(const void* input, int input_length, void* output, int output_size) {
  const auto* in = static_cast<const uint8_t*>(input);
  auto* out = static_cast<uint8_t*>(output);
  if (!ValidArguments(in, input_length, out, output_size)) return 0;
  if (out != in) std::memmove(out, in, input_length);
  // The key never changes and nothing is dropped, so every call XORs the
  // same key stream: keep its first bytes, enough for every record kept
  // under this key.
  static const Rc4State scheduled = Schedule(kFileKey, kFileKeyLength);
  static const std::array<uint8_t, 4096> key_stream = [] {
    std::array<uint8_t, 4096> stream{};
    Stream(scheduled, stream.data(), static_cast<int>(stream.size()));
    return stream;
  }();
  if (static_cast<size_t>(input_length) > key_stream.size()) {
    Stream(scheduled, out, input_length);
    return 1;
  }
  for (int n = 0; n < input_length; ++n) out[n] ^= key_stream[n];
  return 1;
}

}  // namespace ostrel
