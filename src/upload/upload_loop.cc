#include "upload/upload_loop.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "idlog/log_reader.h"
#include "ostrel/id_log.h"
#include "text/centre_texts.h"
#include "upload/barcode_lookup.h"
#include "upload/upload_line.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

enum class Answer { kNone, kConfirmed, kRefused, kOther };

Answer ReadAnswer(CCenterClient* client) {
  char reply[kUploadLineSize] = {};
  if (!client->RcvUpResult(reply, sizeof reply)) return Answer::kNone;
  if (strncasecmp(reply, text::kUpSuccessful, std::strlen(text::kUpSuccessful)) == 0) {
    return Answer::kConfirmed;
  }
  if (strncasecmp(reply, text::kUpFailed, std::strlen(text::kUpFailed)) == 0) {
    return Answer::kRefused;
  }
  return Answer::kOther;
}

// Ends a run that sends the end marker.
void EndWithMarker(CCenterClient* client, UploadEnd end, UploadProgress* progress) {
  progress->end = end;
  progress->end_marker_sent = client->RqUpEnd() == 1;
}

// Reports progress; false when the observer ends the run.
bool Continue(CCenterClient* client, const UploadObserver& observer, UploadProgress* progress) {
  if (!observer || observer(*progress)) return true;
  EndWithMarker(client, UploadEnd::kStopped, progress);
  return false;
}

// Counts what the reader set aside into the run's progress.
class SetAsideCounter : public idlog::Reader::Reporter {
 public:
  explicit SetAsideCounter(UploadProgress* progress) : progress_(progress) {}
  void Corruption(const idlog::Damage& damage) override {
    ++(damage.kind == idlog::Damage::Kind::kFrame ? progress_->damaged_frames
                                                  : progress_->damaged_logs);
  }

 private:
  UploadProgress* progress_;
};

}  // namespace

UploadLineFormat CurrentLineFormat() {
  VersionConfig config;
  return {BuildUploadLine, config->barcode_enrichment != 0, config->upload_kind};
}

UploadProgress RunUploadLoop(CCenterClient* client, int kind, const char* host, int port,
                             const UploadObserver& observer) {
  return RunUploadLoop(client, kind, host, port, observer, CurrentLineFormat());
}

UploadProgress RunUploadLoop(CCenterClient* client, int kind, const char* host, int port,
                             const UploadObserver& observer, const UploadLineFormat& format) {
  UploadProgress progress;
  SetAsideCounter set_aside(&progress);
  idlog::Reader store(kUploadReader, &set_aside);
  BarcodeLookup barcode(format.barcode_enrichment);
  const uint8_t upload_kind = format.upload_kind;
  const std::string server = host != nullptr ? host : "";

  ID_LOG_RECORD record{};
  char line[kUploadLineSize];
  BarcodeRow row;
  for (;;) {
    if (!store.Read(&record, sizeof record, kind, server.c_str(), port)) {
      // A log that could not be read may still hold records: not a run
      // that delivered everything.
      EndWithMarker(client, store.failed() ? UploadEnd::kReadFailed : UploadEnd::kNoneLeft,
                    &progress);
      return progress;
    }
    if (record.card_number[0] == '\0') {
      // Never sent, only stepped over. A pointer that cannot move would
      // deliver the same record for ever.
      if (!store.Advance(sizeof record)) {
        EndWithMarker(client, UploadEnd::kPointerFailed, &progress);
        return progress;
      }
      ++progress.skipped;
      if (!Continue(client, observer, &progress)) return progress;
      record = ID_LOG_RECORD{};
      continue;
    }
    if (barcode.is_open()) barcode.Find(record.card_number, sizeof record.card_number, &row);
    format.build(record, barcode.is_open() ? &row : nullptr, upload_kind, line);

    for (int attempt = 0;; ++attempt) {
      // A line that did not go out whole has no answer of its own: whatever
      // might still arrive belongs to no record.
      const bool sent = client->RqUpLog(line) != 0;
      // The centre's answer takes a round trip; the next record is read
      // meanwhile. Only a confirmation moves the pointer onto it.
      if (sent && attempt == 0) store.ReadAhead(sizeof record);
      const Answer answer = sent ? ReadAnswer(client) : Answer::kNone;
      if (answer == Answer::kNone) {
        progress.end = UploadEnd::kConnectionLost;
        return progress;
      }
      if (answer == Answer::kRefused) {
        EndWithMarker(client, UploadEnd::kRefused, &progress);
        return progress;
      }
      if (answer == Answer::kConfirmed) break;
      if (attempt == kMaxResends) {
        progress.end = UploadEnd::kConnectionLost;
        return progress;
      }
      ++progress.resent;
    }
    if (!store.Advance(sizeof record)) {
      EndWithMarker(client, UploadEnd::kPointerFailed, &progress);
      return progress;
    }
    ++progress.confirmed;
    if (!Continue(client, observer, &progress)) return progress;
    record = ID_LOG_RECORD{};
  }
}

}  // namespace ostrel
