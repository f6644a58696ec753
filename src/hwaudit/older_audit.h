// The older build's hardware-audit road: the server's address in the
// product key, and every event handed to an in-memory queue that one worker
// serves (there is no ID-log forwarder in that build).
#ifndef OSTREL_HWAUDIT_OLDER_AUDIT_H_
#define OSTREL_HWAUDIT_OLDER_AUDIT_H_

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "base/stop_signal.h"
#include "hwaudit/audit_records.h"
#include "hwaudit/forwarder.h"
#include "ostrel/id_log.h"

namespace ostrel {

inline constexpr char kAuditServerValue[] = "BroadBandServer";
inline constexpr char kAuditPortValue[] = "BroadBandPort";
// A queue holding this many refuses more.
inline constexpr size_t kOlderAuditQueueLimit = 1000;
inline constexpr int kOlderAuditQueueFull = -1;

// Makes the product key's two values when missing ("" and "8998"), then
// takes them as the process's server target. False when no server is set.
bool LoadOlderAuditTarget();

// Fetches new notices into the notice file (`notice_path`, empty: the host
// directory's) as the older client does, telling its progress on the
// debugger output; how many.
int QueryOlderNotices(const std::string& notice_path = "");

// The events waiting for the server, oldest first.
class OlderAuditQueue {
 public:
  // 1, or kOlderAuditQueueFull when it already holds the limit.
  int Push(const HW_LOG_RECORD& record);
  // Waits for the oldest record; false when `stop` is raised first.
  bool Front(HW_LOG_RECORD* record, const StopSignal& stop);
  void PopFront();
  size_t size() const;

 private:
  mutable std::mutex mu_;
  std::deque<HW_LOG_RECORD> records_;
};

// The process's queue.
OlderAuditQueue& ProcessOlderAuditQueue();

// The event as a log-event record on the process's queue; its result.
int QueueOlderAuditEvent(const ID_LOG_RECORD& record);

// The worker: delivers the queue's records in order, each with the
// forwarder's four attempts; one the server never accepts is kept first in
// line and tried again after a pause.
void RunOlderAuditQueue(const StopSignal& stop);
void RunOlderAuditQueueWith(const StopSignal& stop, const ForwarderTimings& timings,
                            int64_t pause_ms);

}  // namespace ostrel

#endif  // OSTREL_HWAUDIT_OLDER_AUDIT_H_
