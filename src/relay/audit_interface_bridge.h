// The bridge to a locally installed audit library, "AuditInterface.so" in
// the host directory: loaded, told about one event and unloaded again, on a
// thread of the event's own.
#ifndef OSTREL_RELAY_AUDIT_INTERFACE_BRIDGE_H_
#define OSTREL_RELAY_AUDIT_INTERFACE_BRIDGE_H_

#include <string>

#include "base/stop_signal.h"
#include "ostrel/id_log.h"

namespace ostrel {

// The port number the library is initialised with.
inline constexpr int kAuditInterfacePort = 7834;

// The library's path in the host directory `host_dir`.
std::string AuditInterfacePath(const std::string& host_dir);

// This machine's address as dotted text (at most 16 characters), empty when
// it has none.
std::string LocalIpText();

// The thread body, on the thread's own copy of the record as the host passed
// it. An event that finds the library missing or without "Init" is not
// reported to it.
void RunAuditInterfaceBridge(const ID_LOG_RECORD& record, const StopSignal& stop);

}  // namespace ostrel

#endif  // OSTREL_RELAY_AUDIT_INTERFACE_BRIDGE_H_
