// The older build's version configuration: only the first 478 bytes of the
// record, kept per process (no shared block, no mutex), in a 482-byte
// "qelversion.cfg" of the host directory that carries their checksum.
#ifndef OSTREL_VERSIONCFG_OLDER_VERSION_CONFIG_H_
#define OSTREL_VERSIONCFG_OLDER_VERSION_CONFIG_H_

#include <cstdint>
#include <string>

#include "platform/status.h"
#include "versioncfg/version_record.h"

namespace ostrel {

inline constexpr uint32_t kOlderVersionNumber = 20;

// The older defaults: version 20 and the first fields of the record's
// defaults; nothing past the 478 bytes the file carries.
void SetOlderVersionDefaults(VersionConfigRecord* record);

// Reads a 482-byte file whose checksum holds into the first 478 bytes of
// `record` and zeroes the rest. Any other size or a failed check leaves
// `record` untouched.
bool ReadOlderVersionFile(const std::string& path, VersionConfigRecord* record);
// Writes the first 478 bytes of `record` with their checksum, sealed.
platform::Status WriteOlderVersionFile(const std::string& path, const VersionConfigRecord& record);

// "qelversion.cfg" in the host directory.
std::string OlderVersionConfigPath();

// The process's configuration: on first use the defaults, then the file,
// which is written with the defaults when it is missing or rejected.
// Bytes past the first 478 are always zero.
const VersionConfigRecord& OlderVersionConfig();

}  // namespace ostrel

#endif  // OSTREL_VERSIONCFG_OLDER_VERSION_CONFIG_H_
