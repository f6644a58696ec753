// The frame of one ID-log record: the record RC4-encrypted under the file
// key, then the CRC-32 of the plain record in clear (written last, so a frame
// cut short never checks).
#ifndef OSTREL_CRYPTO_LOG_FRAME_H_
#define OSTREL_CRYPTO_LOG_FRAME_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

inline constexpr size_t kFrameChecksumSize = 4;

// The checksum as stored on disk: 4 bytes, least significant first.
void StoreChecksum(uint32_t crc, uint8_t* out);
uint32_t LoadChecksum(const uint8_t* in);

// Writes length + 4 bytes to `frame`.
void EncodeLogFrame(const void* record, size_t length, uint8_t* frame);
// Decrypts `length` bytes of `frame` into `record` and checks them against
// the 4 bytes after them. False (record cleared) on a checksum mismatch.
bool DecodeLogFrame(const uint8_t* frame, size_t length, void* record);

}  // namespace ostrel

#endif  // OSTREL_CRYPTO_LOG_FRAME_H_
