// One upload run over an open, handshaken connection: every unread record of
// the ID log goes to the centre as one line, one request at a time, and is
// marked read only once the centre confirmed it.
#ifndef OSTREL_UPLOAD_UPLOAD_LOOP_H_
#define OSTREL_UPLOAD_UPLOAD_LOOP_H_

#include <functional>

#include "centre/centre_client.h"
#include "localdb/barcode_database.h"
#include "ostrel/id_log.h"

namespace ostrel {

// How a run ended.
enum class UploadEnd {
  kNoneLeft,        // no unread record left; the end marker followed
  kRefused,         // the centre answered "Error:up failed"; the end marker followed
  kPointerFailed,   // a confirmed record could not be marked read; the end marker followed
  kReadFailed,      // a log could not be read; the end marker followed
  kConnectionLost,  // a line not sent, no answer, or only other answers; no end marker
  kStopped,         // the observer asked to stop; the end marker followed
};

struct UploadProgress {
  UploadEnd end = UploadEnd::kConnectionLost;
  bool end_marker_sent = false;
  int confirmed = 0;       // records the centre confirmed and that were marked read
  int skipped = 0;         // records without a card number, marked read unsent
  int damaged_frames = 0;  // damaged frames the reader set aside and stepped past, unsent
  int damaged_logs = 0;    // logs with a damaged header, left unread
  int resent = 0;          // lines sent again after an answer that was neither
};

// A record whose answers are neither confirmation nor refusal is sent again,
// at most this many times in a row; then the run ends as if the connection
// were lost, the record still unread.
inline constexpr int kMaxResends = 100;

// Called after each record that was confirmed or skipped; returning false
// ends the run there (the library is being unloaded).
using UploadObserver = std::function<bool(const UploadProgress&)>;

// What a run's lines look like: the builder of a build and the switches it
// takes from its version configuration.
struct UploadLineFormat {
  size_t (*build)(const ID_LOG_RECORD& record, const BarcodeRow* barcode_row, uint8_t upload_kind,
                  char* out);
  bool barcode_enrichment;
  uint8_t upload_kind;
};

// The full build's, from the shared version configuration.
UploadLineFormat CurrentLineFormat();

// `kind` and the server address choose the log the store reads (0: the
// plain daily log).
UploadProgress RunUploadLoop(CCenterClient* client, int kind, const char* host, int port,
                             const UploadObserver& observer = {});
UploadProgress RunUploadLoop(CCenterClient* client, int kind, const char* host, int port,
                             const UploadObserver& observer, const UploadLineFormat& format);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_UPLOAD_LOOP_H_
