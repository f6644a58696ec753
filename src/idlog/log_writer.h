// Appends records to ID-log files, serialised across all processes by the
// log mutex. An append that finds a torn last frame (a writer that died
// mid-append) cuts it off first, so that one crash does not misalign every
// later frame; a file whose header is damaged is never written into.
#ifndef OSTREL_IDLOG_LOG_WRITER_H_
#define OSTREL_IDLOG_LOG_WRITER_H_

#include <cstdint>

#include "ostrel/id_log.h"

namespace ostrel::idlog {

class Writer {
 public:
  // `head`, when given, receives the header of each file appended to.
  explicit Writer(ID_HEAD_LOG* head = nullptr) : head_(head != nullptr ? head : &own_head_) {}
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Appends one frame to the log at `path` (created with a new header when
  // missing) and notes the time as "LogLastTime". False on any failure.
  bool Append(const char* path, const void* record, uint32_t length);
  // The older build's append: today's plain daily log only, made with the
  // older header when it has none yet; no "LogLastTime".
  bool AppendOlderDaily(const void* record, uint32_t length);
  // Appends to today's log of every server in "sncfg.ini" (read afresh);
  // one that fails does not stop the others. The number of copies written.
  int AppendToServerLogs(const void* record, uint32_t length);
  // Append to today's unauthorised-event log and BC log.
  bool AppendToUnauthLog(const void* record, uint32_t length);
  bool AppendToBcLog(const void* record, uint32_t length);

 private:
  bool AppendFrame(const char* path, const void* record, uint32_t length, bool note_time);

  ID_HEAD_LOG own_head_{};
  ID_HEAD_LOG* head_;
};

}  // namespace ostrel::idlog

#endif  // OSTREL_IDLOG_LOG_WRITER_H_
