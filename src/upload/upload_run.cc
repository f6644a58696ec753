/*
 * Runs one full upload under the shared upload lock: the opening handshake, the record loop over
 * the plain daily log, and after a complete run the centre's finish acknowledgement.
 */
#include "upload/upload_run.h"

#include "ostrel/id_log.h"
#include "upload/opening_handshake.h"
#include "upload/upload_turn.h"

namespace ostrel {
namespace {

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
  UploadRunResult run;
  // When the library stops while this waits for the lock, RunOnce never runs and the default
  // result, with handshake and finished false, comes back.
  RunInTurn([&] { run = RunOnce(host, port, observer, timeouts); });
  return run;
}

}  // namespace ostrel
