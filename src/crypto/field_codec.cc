#include "crypto/field_codec.h"

#include <cstring>

#include "crypto/des_hex.h"

namespace ostrel {

// The slot's old text is freed only after the new one is made, so that an
// input that is the oldest result still reads right.
const char* FieldCodec::Keep(std::unique_ptr<char[]> result) {
  std::unique_ptr<char[]>& slot = ring_[next_];
  next_ = (next_ + 1) % kRingSize;
  slot = std::move(result);
  return slot.get();
}

// One character at a time: a single byte never fills a 16-digit DES group, so
// each comes out as its plain hex digits.
const char* FieldCodec::Encode(const char* text) {
  if (text == nullptr || !encoding_on_) return text;
  size_t length = std::strlen(text);
  auto out = std::make_unique<char[]>(2 * length + 1);  // zeroed
  for (size_t i = 0; i < length; ++i) {
    char digits[3];
    DesHexEncode(reinterpret_cast<const uint8_t*>(text + i), digits, kFieldKey, 1);
    std::memcpy(&out[2 * i], digits, 2);
  }
  return Keep(std::move(out));
}

const char* FieldCodec::Decode(const char* text) {
  if (text == nullptr || !encoding_on_) return text;
  size_t length = std::strlen(text);
  auto out = std::make_unique<char[]>(length / 2 + 1);  // zeroed
  for (size_t i = 0; i < length / 2; ++i) {
    DesHexDecode(text + 2 * i, reinterpret_cast<uint8_t*>(&out[i]), kFieldKey, 2);
  }
  return Keep(std::move(out));
}

}  // namespace ostrel
