#ifndef OSTREL_CRYPTO_CRC32_H_
#define OSTREL_CRYPTO_CRC32_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

// The reflected CRC-32 of zlib and PKZIP ("abc" gives 0x352441C2).
uint32_t Crc32(const void* data, size_t length);

// The checksum object of the original interface.
class Crc32Table {
 public:
  // Stores the checksum in *out; the result is always 0.
  int Compute(const void* data, size_t length, uint32_t* out) const;
};

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_CRC32_H_
