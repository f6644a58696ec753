/*
 * Reads, writes and caches the older build's version configuration, whose file holds only the
 * first kOlderVersionRecordSize bytes of a VersionConfigRecord followed by a checksum.
 * OlderVersionConfig builds its record once, on first call. It starts from the older defaults, and
 * a file that loads replaces them. When the file cannot be loaded, the defaults are written to
 * that path and a failed write is traced.
 */
#include "versioncfg/older_version_config.h"

#include <cstring>

#include "base/host_paths.h"
#include "base/trace.h"
#include "crypto/sealed_file.h"
#include "platform/env.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

// The file's layout: the record's first bytes, then their checksum.
struct OlderVersionFile {
  uint8_t record[kOlderVersionRecordSize];
  uint8_t checksum[4];
};
static_assert(sizeof(OlderVersionFile) == kOlderVersionFileSize);

}  // namespace

void SetOlderVersionDefaults(VersionConfigRecord* record) {
  SetVersionDefaults(record);
  record->version_number = kOlderVersionNumber;
  // The older record ends before every later default.
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  // Every byte past the older record's size is zeroed, so a record built from defaults matches one
  // read from a file, which also holds zeros there.
  std::memset(bytes + kOlderVersionRecordSize, 0, sizeof *record - kOlderVersionRecordSize);
}

bool ReadOlderVersionFile(const std::string& path, VersionConfigRecord* record) {
  OlderVersionFile file;
  // A failed load returns before the memset, leaving `record` as the caller set it.
  if (!LoadSealedFile(path, &file, kOlderVersionRecordSize)) return false;
  std::memset(record, 0, sizeof *record);
  std::memcpy(record, file.record, sizeof file.record);
  return true;
}

platform::Status WriteOlderVersionFile(const std::string& path, const VersionConfigRecord& record) {
  OlderVersionFile file;
  std::memcpy(file.record, &record, sizeof file.record);
  return SaveSealedFile(path, &file, kOlderVersionRecordSize);
}

std::string OlderVersionConfigPath() {
  char dir[kMaxPath];
  GetHostDirectory(dir);
  return platform::JoinPath(dir, kVersionFileName);
}

const VersionConfigRecord& OlderVersionConfig() {
  // Plain bytes in the library's own storage: nothing to free at unload.
  static const VersionConfigRecord config = [] {
    VersionConfigRecord record;
    SetOlderVersionDefaults(&record);
    const std::string path = OlderVersionConfigPath();
    if (!ReadOlderVersionFile(path, &record)) {
      const platform::Status saved = WriteOlderVersionFile(path, record);
      if (!saved.ok()) QelTrace("%s: %s", path.c_str(), saved.ToString().c_str());
    }
    return record;
  }();
  return config;
}

}  // namespace ostrel
