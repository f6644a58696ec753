// Start-up in hardware-audit mode: the hardware-audit server's address, asked
// of the operator when none is configured or the configured one cannot be
// reached, and the cafe configuration copied into the address configuration.
#ifndef OSTREL_LIBOSTREL_AUDIT_STARTUP_H_
#define OSTREL_LIBOSTREL_AUDIT_STARTUP_H_

#include <memory>

#include "platform/named_mutex.h"
#include "versioncfg/version_record.h"

namespace ostrel {

// Only one process of the system asks again for an address that failed.
inline constexpr char kResetAddressMarkerName[] = "QEL_OSTREL_RESETIPANDPORT";

// False when the operator cancelled the address dialog: the host then ends.
// `reset_marker` receives the marker when one was needed; it is held for
// the life of the library.
bool SettleAuditServer(const VersionConfigRecord& config,
                       std::unique_ptr<platform::ProcessMarker>* reset_marker);

}  // namespace ostrel

#endif  // OSTREL_LIBOSTREL_AUDIT_STARTUP_H_
