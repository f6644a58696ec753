/*
 * Checks the log frame: the record encrypted with the file key, then kFrameChecksumSize bytes
 * holding the CRC-32 of the plain record, low byte first. Decoding verifies that checksum and, on
 * any mismatch, zeroes the whole output record.
 */
#include "crypto/log_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto/crc32.h"
#include "crypto/rc4.h"

namespace ostrel {
namespace {

constexpr size_t kLength = 373;

std::vector<uint8_t> SampleRecord() {
  std::vector<uint8_t> record(kLength);
  // n * 7 + 3 wraps modulo 256, so the bytes vary: byte 0 is 3, byte 1 is 10, byte 40 is 283 - 256
  // = 27.
  for (size_t n = 0; n < kLength; ++n) record[n] = static_cast<uint8_t>(n * 7 + 3);
  return record;
}

TEST(LogFrameTest, EncryptedRecordThenPlainChecksumInClear) {
  const std::vector<uint8_t> record = SampleRecord();
  std::vector<uint8_t> frame(kLength + kFrameChecksumSize);
  EncodeLogFrame(record.data(), kLength, frame.data());

  std::vector<uint8_t> decrypted(kLength);
  ASSERT_EQ(1, Rc4FileKey(frame.data(), kLength, decrypted.data(), kLength));
  EXPECT_EQ(record, decrypted);
  const uint32_t crc = Crc32(record.data(), kLength);
  EXPECT_EQ(crc & 0xFF, frame[kLength]);  // least significant byte first
  EXPECT_EQ(crc, LoadChecksum(frame.data() + kLength));

  std::vector<uint8_t> out(kLength);
  ASSERT_TRUE(DecodeLogFrame(frame.data(), kLength, out.data()));
  EXPECT_EQ(record, out);
}

TEST(LogFrameTest, AnyFlippedBitFailsAndClearsTheRecord) {
  const std::vector<uint8_t> record = SampleRecord();
  std::vector<uint8_t> frame(kLength + kFrameChecksumSize);
  EncodeLogFrame(record.data(), kLength, frame.data());
  // Flips land in the encrypted record (first, middle and last byte) and in the clear checksum
  // after it, so damage to either part must be caught.
  for (size_t at : {size_t{0}, size_t{200}, kLength - 1, kLength, kLength + 3}) {
    std::vector<uint8_t> bad = frame;
    bad[at] ^= 0x10;
    std::vector<uint8_t> out(kLength, 0xEE);
    EXPECT_FALSE(DecodeLogFrame(bad.data(), kLength, out.data())) << "byte " << at;
    EXPECT_EQ(std::vector<uint8_t>(kLength, 0), out);
  }
}

}  // namespace
}  // namespace ostrel
