/*
 * Checks sealed files: SaveSealedFile writes a record of kPayload bytes plus its CRC-32, and the
 * whole record, checksum included, is encrypted with the file key. LoadSealedFile refuses a file
 * that is a byte short or long, empty, missing or has a flipped bit, and then leaves the caller's
 * record untouched.
 */
#include "crypto/sealed_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/crc32.h"
#include "crypto/log_frame.h"
#include "crypto/rc4.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

constexpr size_t kPayload = 48;

// Mirrors the file layout: 48 payload bytes followed by four checksum bytes, 52 in all, as both
// arrays have byte alignment.
struct Record {
  char text[kPayload];
  uint8_t checksum[4];
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

class SealedFileTest : public ::testing::Test {
 protected:
  SealedFileTest() : path_(site_.dir() + "/sealed.cfg") {
    // Zeroing first makes the bytes after the text's terminator defined, so the whole-record
    // memcmp after loading compares known values.
    std::memset(&record_, 0, sizeof record_);
    std::strcpy(record_.text, "centre.example 6100");
  }
  testing::TempSite site_;
  std::string path_;
  Record record_;
};

TEST_F(SealedFileTest, ChecksumSitsInsideTheEncryptedRecord) {
  ASSERT_TRUE(SaveSealedFile(path_, &record_, kPayload).ok());
  const std::string disk = ReadAll(path_);
  ASSERT_EQ(sizeof(Record), disk.size());
  EXPECT_EQ(std::string::npos, disk.find("centre.example"));

  Record plain;
  // Decrypting all 52 bytes in one pass yields the payload and checksum together, showing the
  // checksum was encrypted along with the text.
  ASSERT_EQ(1, Rc4FileKey(disk.data(), sizeof plain, &plain, sizeof plain));
  EXPECT_STREQ("centre.example 6100", plain.text);
  // The checksum covers all kPayload bytes, including the zeros after the text, not just the
  // string.
  EXPECT_EQ(Crc32(plain.text, kPayload), LoadChecksum(plain.checksum));

  Record loaded = {};
  ASSERT_TRUE(LoadSealedFile(path_, &loaded, kPayload));
  EXPECT_EQ(0, std::memcmp(&record_, &loaded, sizeof loaded));
}

TEST_F(SealedFileTest, DamagedFilesAreRejectedWhole) {
  ASSERT_TRUE(SaveSealedFile(path_, &record_, kPayload).ok());
  const std::string good = ReadAll(path_);
  std::string flipped = good;
  // Flipping one bit of byte 5, inside the text, keeps the size right, so only the checksum can
  // reveal the damage.
  flipped[5] ^= 0x01;
  const std::string damaged[] = {good.substr(0, good.size() - 1), good + "x", flipped, ""};
  for (const std::string& contents : damaged) {
    WriteAll(path_, contents);
    Record loaded;
    std::memset(&loaded, 0x5C, sizeof loaded);
    EXPECT_FALSE(LoadSealedFile(path_, &loaded, kPayload)) << "length " << contents.size();
    for (size_t n = 0; n < sizeof loaded; ++n)
      ASSERT_EQ(0x5C, reinterpret_cast<uint8_t*>(&loaded)[n]);
  }
  Record loaded;
  EXPECT_FALSE(LoadSealedFile(site_.dir() + "/missing.cfg", &loaded, kPayload));
}

}  // namespace
}  // namespace ostrel
