// "qelversion.cfg": the version record sealed under the file key. The older
// 482-byte form carries only the first 478 bytes of the record.
#ifndef OSTREL_VERSIONCFG_VERSION_FILE_H_
#define OSTREL_VERSIONCFG_VERSION_FILE_H_

#include <string>

#include "platform/status.h"
#include "versioncfg/version_record.h"

namespace ostrel {

enum class VersionFileFormat { kCurrent, kOlder };

// Reads the first 2540 bytes of the file into `record`; they must check. A
// 482-byte file replaces only the first 478 bytes of `record`. A shorter
// file, a failed check or a read error fails and leaves `record` untouched.
bool ReadVersionFile(const std::string& path, VersionConfigRecord* record,
                     VersionFileFormat* format = nullptr);

// Stores the checksum into `record` and writes it sealed, replacing the file.
platform::Status WriteVersionFile(const std::string& path, VersionConfigRecord* record);

}  // namespace ostrel

#endif  // OSTREL_VERSIONCFG_VERSION_FILE_H_
