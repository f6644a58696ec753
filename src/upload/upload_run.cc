#include "upload/upload_run.h"

#include "frame/library_state.h"
#include "ostrel/id_log.h"
#include "ostrel/ostrel.h"
#include "upload/opening_handshake.h"

namespace ostrel {

UploadRunResult RunUpload(const char* host, int port, const UploadObserver& observer) {
  UploadRunResult run;
  CCenterClient client;
  if (!OpeningHandshake(&client, host, port)) return run;
  run.handshake = true;
  run.progress = RunUploadLoop(&client, kPlainDailyLog, host, port, observer);
  // Only a run that delivered everything waits for the acknowledgement; the
  // others already know they failed.
  run.finished = run.progress.end == UploadEnd::kNoneLeft && run.progress.end_marker_sent &&
                 client.RcvUpFinish() == 1;
  return run;
}

}  // namespace ostrel

extern "C" OSTREL_EXPORT int OSTREL_STDCALL QelUp(char* centre_host, int centre_port) {
  try {
    if (ostrel::LibraryRefused()) return 0;
    return ostrel::RunUpload(centre_host, centre_port).result();
  } catch (...) {
    return 0;
  }
}
