// The older build's upload: requests carry the older version byte, lines
// end after the first 14 fields, and no status log is kept. Its trigger
// does not look at the log: every minute it runs an upload.
#ifndef OSTREL_UPLOAD_OLDER_UPLOAD_H_
#define OSTREL_UPLOAD_OLDER_UPLOAD_H_

#include <cstdint>

#include "base/stop_signal.h"
#include "upload/upload_run.h"

namespace ostrel {

inline constexpr int64_t kOlderUploadTriggerPeriodMs = 60000;

// One run, in turn with every other run of the site (either build's).
UploadRunResult RunOlderUpload(const char* host, int port, const UploadObserver& observer = {},
                               const CentreTimeouts& timeouts = {});

// The worker: the address configuration is read once, at start.
void RunOlderUploadTrigger(const StopSignal& stop);
void RunOlderUploadTriggerEvery(const StopSignal& stop, int64_t period_ms);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_OLDER_UPLOAD_H_
