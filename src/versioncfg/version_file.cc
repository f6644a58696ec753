#include "versioncfg/version_file.h"

#include <cstdint>
#include <cstring>

#include "crypto/rc4.h"
#include "crypto/sealed_file.h"
#include "platform/file.h"

namespace ostrel {

namespace {

// The older form is taken without a checksum test: its first 478 bytes
// replace those of the record.
bool ReadOlderVersionFile(const platform::File& file, VersionConfigRecord* record) {
  uint8_t sealed[kOlderVersionFileSize];
  uint8_t plain[kOlderVersionFileSize];
  if (file.ReadAt(0, sealed, sizeof(sealed)) != static_cast<int64_t>(sizeof(sealed))) return false;
  if (Rc4FileKey(sealed, sizeof(sealed), plain, sizeof(plain)) != 1) return false;
  std::memcpy(record, plain, kOlderVersionRecordSize);
  return true;
}

}  // namespace

bool ReadVersionFile(const std::string& path, VersionConfigRecord* record,
                     VersionFileFormat* format) {
  platform::File file;
  if (!file.Open(path, platform::File::Mode::kRead)) return false;
  int64_t size = file.Size();
  if (size == static_cast<int64_t>(kOlderVersionFileSize)) {
    if (!ReadOlderVersionFile(file, record)) return false;
    if (format != nullptr) *format = VersionFileFormat::kOlder;
    return true;
  }
  file.Close();
  if (size != static_cast<int64_t>(kVersionRecordSize)) return false;
  if (!LoadSealedFile(path, record, kVersionPayloadSize)) return false;
  if (format != nullptr) *format = VersionFileFormat::kCurrent;
  return true;
}

platform::Status WriteVersionFile(const std::string& path, VersionConfigRecord* record) {
  return SaveSealedFile(path, record, kVersionPayloadSize);
}

}  // namespace ostrel
