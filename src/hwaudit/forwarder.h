// The hardware-audit forwarder: every ID-log record of the plain daily logs
// goes to the hardware-audit server, in order, and the hardware-audit read
// pointer moves past a record only once the server answered "OK". A record
// it did not accept is sent again on the next pass, for as long as it takes.
#ifndef OSTREL_HWAUDIT_FORWARDER_H_
#define OSTREL_HWAUDIT_FORWARDER_H_

#include <cstdint>

#include "base/stop_signal.h"
#include "centre/tcp_socket.h"
#include "hwaudit/audit_records.h"

namespace ostrel {

inline constexpr int64_t kForwarderPeriodMs = 10000;
// Forwarders of one system root take turns, so no record goes out twice
// because two clients read it before either marked it.
inline constexpr char kForwarderLockName[] = "QEL_OSTREL_HWAUDIT_IDLOG";

struct ForwarderTimings {
  // Waits before the second, third and fourth attempt at one record.
  int64_t retry_waits_ms[3] = {2000, 10000, 60000};
  int socket_timeout_ms = CTcpSocket::kTimeoutMs;
};

struct ForwarderPass {
  int accepted = 0;      // records the server accepted, now marked
  bool held_up = false;  // a record was left unaccepted (or the pointer stuck)
  bool skipped = false;  // another forwarder had the turn
};

// Up to four attempts at one record, with the waits before the second,
// third and fourth; true once the server said "OK". Any other text gets one
// more send at once. False too when `stop` is raised during a wait.
bool DeliverLogRecord(HW_LOG_RECORD* request, const StopSignal& stop,
                      const ForwarderTimings& timings = {});

// One pass: sends records until none is left, one is not accepted after
// every attempt, or `stop` is raised (a wait then ends at once).
ForwarderPass RunForwarderPass(const StopSignal& stop, const ForwarderTimings& timings = {});

// The worker: a pass, then the period, until `stop`.
void RunHwAuditForwarder(const StopSignal& stop);
void RunHwAuditForwarderEvery(const StopSignal& stop, int64_t period_ms,
                              const ForwarderTimings& timings);

}  // namespace ostrel

#endif  // OSTREL_HWAUDIT_FORWARDER_H_
