// A whole upload to the centre: connection, opening handshake, the records,
// and the centre's final acknowledgement.
#ifndef OSTREL_UPLOAD_UPLOAD_RUN_H_
#define OSTREL_UPLOAD_UPLOAD_RUN_H_

#include "upload/upload_loop.h"
#include "upload/upload_turn.h"

namespace ostrel {

struct UploadRunResult {
  bool handshake = false;  // connected and the centre accepted the bar ID
  UploadProgress progress;
  bool finished = false;  // the centre acknowledged the end of the run
  // What QelUp returns: 1 only when no unread record was left, the end
  // marker went out and the centre acknowledged it. A log with a damaged
  // header holds records that no run can send, so it fails the run.
  int result() const { return finished && progress.damaged_logs == 0 ? 1 : 0; }
};

// Runs of one log take turns, in this process and in every other of the
// system root: two at once would both send the records neither has marked
// read yet. A run that waited its turn finds what the one before left.
// `timeouts` are those of the exchange with the centre.
UploadRunResult RunUpload(const char* host, int port, const UploadObserver& observer = {},
                          const CentreTimeouts& timeouts = {});

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_UPLOAD_RUN_H_
