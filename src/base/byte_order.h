// Fixed-width integers in byte buffers of a given order, whatever the host's.
#ifndef OSTREL_BASE_BYTE_ORDER_H_
#define OSTREL_BASE_BYTE_ORDER_H_

#include <cstdint>

namespace ostrel {

// Byte 0 is the low byte, so 34 12 gives 0x1234; the cast keeps the 16 bits of the promoted int.
inline uint16_t LoadLittleEndian16(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

inline uint32_t LoadLittleEndian32(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  // Each byte is widened to 32 bits before shifting, so b[3] << 24 cannot reach an int's sign bit.
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

inline uint32_t LoadBigEndian32(const void* at) {
  const auto* b = static_cast<const uint8_t*>(at);
  return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

inline void StoreLittleEndian32(void* at, uint32_t value) {
  auto* b = static_cast<uint8_t*>(at);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void StoreBigEndian32(void* at, uint32_t value) {
  auto* b = static_cast<uint8_t*>(at);
  // The highest byte goes first: 0x12345678 is stored as 12 34 56 78.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (8 * (3 - i)));
}

}  // namespace ostrel

#endif  // OSTREL_BASE_BYTE_ORDER_H_
