/*
 * Carries the older build's audit path. The server and port come from the product registry key,
 * seeded when missing, and become the process's target. Events become log-event requests on one
 * process-wide bounded queue, which a worker drains oldest first through DeliverLogRecord. Notice
 * queries report each step to the debugger output through an observer.
 */
#include "hwaudit/older_audit.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fixed_text.h"
#include "hwaudit/audit_client.h"
#include "hwaudit/notice_file.h"
#include "platform/debug_output.h"
#include "platform/local_time.h"
#include "platform/registry.h"
#include "text/hwaudit_texts.h"

namespace ostrel {
namespace {

constexpr char kDefaultPortText[] = "8998";
// How often a waiting worker looks at the queue and its stop signal.
constexpr int64_t kQueuePollMs = 200;
// After a record the server did not take, the worker rests this long.
constexpr int64_t kUndeliveredPauseMs = 10000;

// The older client's debugger lines.
class NoticeDebugLines : public NoticeQueryObserver {
 public:
  void Connecting(const AuditTarget& target) override {
    Line(text::kOlderNoticeServerLine, target.ip.c_str(), target.port);
  }
  void ConnectFailed() override { platform::DebugOutput(text::kOlderNoticeConnectFailed); }
  void Received(size_t bytes) override {
    Line(text::kOlderNoticeLengthLine, static_cast<int>(bytes));
  }
  void Notice(const NOTICE_RECORD& notice) override {
    Line(text::kOlderNoticeTitleLine, FixedText(notice.title).c_str());
  }

 private:
  template <typename... Args>
  static void Line(const char* format, Args... args) {
    char line[512];
    std::snprintf(line, sizeof line, format, args...);
    platform::DebugOutput(line);
  }
};

}  // namespace

int QueryOlderNotices(const std::string& notice_path) {
  NoticeDebugLines lines;
  CHwAuditClient client;
  const int count = client.QueryNotices(notice_path, &lines);
  client.Close();
  return count;
}

bool LoadOlderAuditTarget() {
  platform::RegistryKey key;
  if (!key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey)) return false;
  std::string server, port;
  // A missing server value is created empty, and server stays empty when it reaches
  // SetAuditTarget.
  if (!key.GetString(kAuditServerValue, &server)) key.SetString(kAuditServerValue, "");
  if (!key.GetString(kAuditPortValue, &port)) {
    key.SetString(kAuditPortValue, kDefaultPortText);
    port = kDefaultPortText;
  }
  // atoi gives 0 on text that is not a number, so "abc" or "0" falls back to
  // kDefaultAuditServerPort.
  int port_number = std::atoi(port.c_str());
  if (port_number < 1) port_number = kDefaultAuditServerPort;
  return SetAuditTarget(server.c_str(), port_number, 1) == 1;
}

int OlderAuditQueue::Push(const HW_LOG_RECORD& record) {
  std::lock_guard<std::mutex> lock(mu_);
  // The size is checked under the lock, so concurrent pushers never take the queue past 1000.
  if (records_.size() >= kOlderAuditQueueLimit) return kOlderAuditQueueFull;
  records_.push_back(record);
  return 1;
}

bool OlderAuditQueue::Front(HW_LOG_RECORD* record, const StopSignal& stop) {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // This copies the record rather than removing it, so a failed delivery leaves the record
      // first in line; only PopFront after a success takes it out.
      if (!records_.empty()) {
        *record = records_.front();
        return true;
      }
    }
    // The lock is released before waiting, so pushers are not blocked, and an empty queue is
    // checked again every 200 ms.
    if (stop.WaitFor(kQueuePollMs)) return false;
  }
}

void OlderAuditQueue::PopFront() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!records_.empty()) records_.pop_front();
}

size_t OlderAuditQueue::size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return records_.size();
}

OlderAuditQueue& ProcessOlderAuditQueue() {
  static OlderAuditQueue* const queue = new OlderAuditQueue;
  return *queue;
}

int QueueOlderAuditEvent(const ID_LOG_RECORD& record) {
  return ProcessOlderAuditQueue().Push(
      BuildLogRecord(record, static_cast<uint32_t>(platform::NowSeconds())));
}

void RunOlderAuditQueueWith(const StopSignal& stop, const ForwarderTimings& timings,
                            int64_t pause_ms) {
  OlderAuditQueue& queue = ProcessOlderAuditQueue();
  HW_LOG_RECORD record;
  while (queue.Front(&record, stop)) {
    // With the defaults, a failing record spends 72 s in retry waits and then pause_ms (10 s)
    // before it is tried again. A stop raised during that pause ends the worker.
    if (DeliverLogRecord(&record, stop, timings)) {
      queue.PopFront();
    } else if (stop.WaitFor(pause_ms)) {
      return;
    }
  }
}

void RunOlderAuditQueue(const StopSignal& stop) {
  RunOlderAuditQueueWith(stop, ForwarderTimings{}, kUndeliveredPauseMs);
}

}  // namespace ostrel
