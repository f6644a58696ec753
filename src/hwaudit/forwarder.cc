/*
 * Sends the plain daily log's ID records to the hardware-audit server one at a time. The audit
 * reader yields the next unread record, which becomes a log-event request, and the reader's
 * pointer moves only after the server accepts it. Forwarders take turns through a named mutex, and
 * the worker repeats passes until stop is raised.
 */
#include "hwaudit/forwarder.h"

#include "hwaudit/audit_client.h"
#include "hwaudit/audit_records.h"
#include "idlog/log_reader.h"
#include "ostrel/id_log.h"
#include "platform/local_time.h"
#include "platform/named_mutex.h"

namespace ostrel {
namespace {

uint32_t Now() { return static_cast<uint32_t>(platform::NowSeconds()); }

}  // namespace

bool DeliverLogRecord(HW_LOG_RECORD* request, const StopSignal& stop,
                      const ForwarderTimings& timings) {
  CHwAuditClient client(timings.socket_timeout_ms);
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Attempt n first waits retry_waits_ms[n-1], so with the defaults attempts two to four wait 2
    // s, 10 s and then 60 s.
    if (attempt > 0 && stop.WaitFor(timings.retry_waits_ms[attempt - 1])) return false;
    StampSendTime(request, Now());
    int result = client.SendRecord(request, sizeof *request, nullptr);
    if (result == kAuditRefused) {
      StampSendTime(request, Now());
      result = client.SendRecord(request, sizeof *request, nullptr);
    }
    client.Close();
    if (result == kAuditAccepted) return true;
  }
  return false;
}

ForwarderPass RunForwarderPass(const StopSignal& stop, const ForwarderTimings& timings) {
  ForwarderPass pass;
  platform::NamedMutex turn(kForwarderLockName);
  // Better a pass that may overlap another than none at all.
  const bool held = turn.valid() && turn.TryLock();
  if (turn.valid() && !held) {
    pass.skipped = true;
    return pass;
  }
  while (!stop.raised()) {
    idlog::Reader reader(kAuditReader);
    ID_LOG_RECORD record{};
    if (!reader.Read(&record, sizeof record, kPlainDailyLog, "", 0)) break;
    HW_LOG_RECORD request = BuildLogRecord(record, Now());
    // If Advance fails after the server accepted the record, the pass stops as well, so that
    // record goes out again on the next pass.
    if (!DeliverLogRecord(&request, stop, timings) || !reader.Advance(sizeof record)) {
      pass.held_up = true;
      break;
    }
    ++pass.accepted;
  }
  if (held) turn.Unlock();
  return pass;
}

void RunHwAuditForwarderEvery(const StopSignal& stop, int64_t period_ms,
                              const ForwarderTimings& timings) {
  do {
    RunForwarderPass(stop, timings);
  } while (!stop.WaitFor(period_ms));
}

void RunHwAuditForwarder(const StopSignal& stop) {
  RunHwAuditForwarderEvery(stop, kForwarderPeriodMs, ForwarderTimings{});
}

}  // namespace ostrel
