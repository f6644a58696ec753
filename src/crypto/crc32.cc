/*
 * Computes the zlib CRC-32, chaining over pieces of a large input. Crc32Table wraps that one
 * function for callers using an object.
 */
#include "crypto/crc32.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace ostrel {

uint32_t Crc32(const void* data, size_t length) {
  const auto* bytes = static_cast<const Bytef*>(data);
  // zlib's initial value, so an empty input returns it unchanged.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; feed larger inputs in pieces.
  while (length > 0) {
    // Each piece is at most uInt's maximum; chaining the running crc gives the same result as one
    // call over the whole input.
    const uInt piece =
        static_cast<uInt>(std::min<size_t>(length, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, bytes, piece);
    bytes += piece;
    length -= piece;
  }
  return static_cast<uint32_t>(crc);
}

int Crc32Table::Compute(const void* data, size_t length, uint32_t* out) const {
  *out = Crc32(data, length);
  return 0;
}

}  // namespace ostrel
