/*
 * Frames one log record. It RC4-encrypts the record under the file key, then appends the CRC-32 of
 * the plain record, least significant byte first. Decoding decrypts, recomputes the CRC and
 * compares it with the stored one.
 */
#include "crypto/log_frame.h"

#include <cstring>

#include "crypto/crc32.h"
#include "crypto/rc4.h"

namespace ostrel {

void StoreChecksum(uint32_t crc, uint8_t* out) {
  // For example, 0x352441C2 is stored as C2 41 24 35.
  for (size_t n = 0; n < kFrameChecksumSize; ++n) out[n] = static_cast<uint8_t>(crc >> (8 * n));
}

uint32_t LoadChecksum(const uint8_t* in) {
  uint32_t crc = 0;
  for (size_t n = 0; n < kFrameChecksumSize; ++n) crc |= uint32_t{in[n]} << (8 * n);
  return crc;
}

void EncodeLogFrame(const void* record, size_t length, uint8_t* frame) {
  Rc4FileKey(record, static_cast<int>(length), frame, static_cast<int>(length));
  StoreChecksum(Crc32(record, length), frame + length);
}

bool DecodeLogFrame(const uint8_t* frame, size_t length, void* record) {
  Rc4FileKey(frame, static_cast<int>(length), record, static_cast<int>(length));
  // The CRC is taken over the decrypted bytes, so a damaged frame fails the check. The record is
  // then zeroed so no partly valid data is used.
  if (Crc32(record, length) == LoadChecksum(frame + length)) return true;
  std::memset(record, 0, length);
  return false;
}

}  // namespace ostrel
