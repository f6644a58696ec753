#include "upload/upload_run.h"

#include "base/library_state.h"
#include "base/trace.h"
#include "ostrel/id_log.h"
#include "platform/named_mutex.h"
#include "upload/opening_handshake.h"

namespace ostrel {
namespace {

// A run that waits for another looks this often whether the library stops.
constexpr int64_t kTurnPollMs = 200;

// Waits for the upload lock; false when the library stops first.
bool TakeTurn(platform::NamedMutex* lock) {
  while (!LibraryStopping()) {
    if (lock->LockFor(kTurnPollMs)) return true;
  }
  return false;
}

UploadRunResult RunOnce(const char* host, int port, const UploadObserver& observer,
                        const CentreTimeouts& timeouts) {
  UploadRunResult run;
  CCenterClient client(timeouts);
  if (!OpeningHandshake(&client, host, port)) return run;
  run.handshake = true;
  run.progress = RunUploadLoop(&client, kPlainDailyLog, host, port, observer);
  // Only a run that delivered everything waits for the acknowledgement; the
  // others already know they failed.
  run.finished = run.progress.end == UploadEnd::kNoneLeft && run.progress.end_marker_sent &&
                 client.RcvUpFinish() == 1;
  return run;
}

}  // namespace

UploadRunResult RunUpload(const char* host, int port, const UploadObserver& observer,
                          const CentreTimeouts& timeouts) {
  platform::NamedMutex lock(kUploadLockName);
  if (!lock.valid()) {
    // Better an upload that may overlap another than none at all.
    QelTrace("upload lock %s cannot be opened; uploading without it", kUploadLockName);
    return RunOnce(host, port, observer, timeouts);
  }
  if (!TakeTurn(&lock)) return {};
  UploadRunResult run = RunOnce(host, port, observer, timeouts);
  lock.Unlock();
  return run;
}

}  // namespace ostrel
