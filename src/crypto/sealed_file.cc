/*
 * Keeps a fixed-size record in its own file. Saving writes the payload's CRC into the record's
 * last 4 bytes, encrypts the whole record into a scratch vector and writes it atomically. Loading
 * reads the file, checks its length, decrypts into scratch and verifies the CRC. Only then does it
 * copy the record into the caller's buffer.
 */
#include "crypto/sealed_file.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "crypto/crc32.h"
#include "crypto/log_frame.h"
#include "crypto/rc4.h"
#include "platform/env.h"

namespace ostrel {

platform::Status SaveSealedFile(const std::string& path, void* record, size_t payload_size) {
  auto* bytes = static_cast<uint8_t*>(record);
  const size_t size = payload_size + kFrameChecksumSize;
  // The cap exists because Rc4FileKey takes int lengths.
  if (record == nullptr || payload_size == 0 || size > INT32_MAX) {
    return platform::Status::Failure("no record to seal");
  }
  // This writes into the caller's record, so the buffer's last 4 bytes change even if the write
  // later fails.
  StoreChecksum(Crc32(bytes, payload_size), bytes + payload_size);
  std::vector<uint8_t> sealed(size);
  if (Rc4FileKey(bytes, static_cast<int>(size), sealed.data(), static_cast<int>(size)) != 1) {
    return platform::Status::Failure("sealing failed");
  }
  return platform::WriteFileAtomic(
      path, std::string_view(reinterpret_cast<const char*>(sealed.data()), size));
}

bool LoadSealedFile(const std::string& path, void* record, size_t payload_size) {
  const size_t size = payload_size + kFrameChecksumSize;
  if (record == nullptr || payload_size == 0 || size > INT32_MAX) return false;
  std::string contents;
  // A payload of 100 bytes requires a file of exactly 104.
  if (!platform::ReadFile(path, &contents) || contents.size() != size) return false;
  // Decrypting into scratch leaves `record` untouched on every failure path.
  std::vector<uint8_t> plain(size);
  if (Rc4FileKey(contents.data(), static_cast<int>(size), plain.data(), static_cast<int>(size)) !=
      1) {
    return false;
  }
  if (Crc32(plain.data(), payload_size) != LoadChecksum(plain.data() + payload_size)) return false;
  // Copies all payload_size + 4 bytes, checksum included.
  std::memcpy(record, plain.data(), size);
  return true;
}

}  // namespace ostrel
