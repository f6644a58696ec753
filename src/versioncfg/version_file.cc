#include "versioncfg/version_file.h"

#include <cstdint>
#include <cstring>

#include "crypto/crc32.h"
#include "crypto/log_frame.h"
#include "crypto/rc4.h"
#include "crypto/sealed_file.h"
#include "platform/file.h"

namespace ostrel {

bool ReadVersionFile(const std::string& path, VersionConfigRecord* record,
                     VersionFileFormat* format) {
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kRead)) return false;
  // Only the first record's worth counts: the configuration tool may leave
  // more behind it, and the settings before it are still good.
  uint8_t sealed[kVersionRecordSize];
  const int64_t got = file.ReadAt(0, sealed, sizeof(sealed));
  file.Close();
  uint8_t plain[kVersionRecordSize];
  if (got == static_cast<int64_t>(kOlderVersionFileSize)) {
    // The older form is taken without a checksum test: its first 478 bytes
    // replace those of the record.
    if (Rc4FileKey(sealed, kOlderVersionFileSize, plain, kOlderVersionFileSize) != 1) return false;
    std::memcpy(record, plain, kOlderVersionRecordSize);
    if (format != nullptr) *format = VersionFileFormat::kOlder;
    return true;
  }
  if (got != static_cast<int64_t>(kVersionRecordSize)) return false;
  if (Rc4FileKey(sealed, sizeof(sealed), plain, sizeof(plain)) != 1) return false;
  if (Crc32(plain, kVersionPayloadSize) != LoadChecksum(plain + kVersionPayloadSize)) return false;
  std::memcpy(record, plain, sizeof(plain));
  if (format != nullptr) *format = VersionFileFormat::kCurrent;
  return true;
}

platform::Status WriteVersionFile(const std::string& path, VersionConfigRecord* record) {
  return SaveSealedFile(path, record, kVersionPayloadSize);
}

}  // namespace ostrel
