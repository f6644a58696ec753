/*
 * Decides from the daily log's header whether unconfirmed records remain, and on the shared
 * periodic loop starts a full upload only then.
 */
#include "upload/upload_trigger.h"

#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "ostrel/id_log.h"
#include "platform/file.h"
#include "upload/trigger_loop.h"
#include "upload/upload_run.h"

namespace ostrel {

bool UploadPending() {
  char name[idlog::kLogNameSize] = {};
  // The second name is tried only when the first cannot be formed, not when its file is missing.
  if (!idlog::DailyLogName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0) &&
      !idlog::DailyLogName(name, sizeof name, -1, kPlainDailyLog, nullptr, 0)) {
    return false;
  }
  platform::File file;
  ID_HEAD_LOG head;
  // A log that cannot be opened or has a short header counts as nothing pending.
  if (!file.Open(name, platform::File::Mode::kRead) ||
      file.ReadAt(0, &head, sizeof head) != static_cast<int64_t>(sizeof head)) {
    return false;
  }
  // A damaged header holds nothing any run could send.
  return KnownVersion(head.version) && static_cast<int64_t>(head.upload_pointer) < file.Size();
}

void RunUploadTriggerEvery(const StopSignal& stop, int64_t period_ms) {
  RunEveryPeriod(stop, period_ms, [](const char* host, int port, const UploadObserver& observer) {
    if (UploadPending()) RunUpload(host, port, observer);
  });
}

void RunUploadTrigger(const StopSignal& stop) {
  RunUploadTriggerEvery(stop, kUploadTriggerPeriodMs);
}

}  // namespace ostrel
