#include "upload/upload_trigger.h"

#include "centre/ipport_config.h"
#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "ostrel/id_log.h"
#include "platform/file.h"
#include "upload/upload_run.h"

namespace ostrel {

bool UploadPending() {
  char name[idlog::kLogNameSize] = {};
  if (!idlog::DailyLogName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0) &&
      !idlog::DailyLogName(name, sizeof name, -1, kPlainDailyLog, nullptr, 0)) {
    return false;
  }
  platform::File file;
  ID_HEAD_LOG head;
  if (!file.Open(name, platform::File::Mode::kRead) ||
      file.ReadAt(0, &head, sizeof head) != static_cast<int64_t>(sizeof head)) {
    return false;
  }
  // A damaged header holds nothing any run could send.
  return KnownVersion(head.version) && static_cast<int64_t>(head.upload_pointer) < file.Size();
}

void RunUploadTriggerEvery(const StopSignal& stop, int64_t period_ms) {
  // The whole host field and a terminator, so that no host is cut short.
  char host[sizeof(IPPORT_CONFIG::centre_host) + 1] = {};
  int port;
  {
    CIpPortConfig config;
    config.GetCenterHost(host, sizeof host);
    port = config.GetCenterPort();
  }
  const UploadObserver until_stopped = [&stop](const UploadProgress&) { return !stop.raised(); };
  while (!stop.WaitFor(period_ms)) {
    if (UploadPending()) RunUpload(host, port, until_stopped);
  }
}

void RunUploadTrigger(const StopSignal& stop) {
  RunUploadTriggerEvery(stop, kUploadTriggerPeriodMs);
}

}  // namespace ostrel
