/*
 * Counts the frames of a day's plain daily log. DailyCount forms the day's name, takes the log
 * lock, opens the file for reading, reads the header and checks its version, then hands the header
 * and the file size to a counting lambda. Each count divides a byte figure by the frame size of
 * the header's version. RecordCount uses the file length less the header, and the other two use
 * the upload and audit pointers. LoadTodayHeader reads today's header without the lock or a
 * version check.
 */
#include "idlog/log_counts.h"

#include <cstdint>

#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "idlog/open_logs.h"

namespace ostrel::idlog {
namespace {

// `count` of the header and length of the day's plain daily log.
template <typename Count>
int DailyCount(int day_offset, Count count) {
  try {
    char name[kLogNameSize];
    if (DailyLogName(name, sizeof name, day_offset, kPlainDailyLog, nullptr, 0) != 1) return -1;
    LogLock lock;
    if (!lock.held()) return -1;
    platform::FileStatus status;
    const auto log = OpenLogFile(name, LogAccess::kRead, &status);
    ID_HEAD_LOG head;
    if (!log || !ReadHeader(log->file, &head) || !KnownVersion(head.version)) return -1;
    return count(head, status.size);
  } catch (...) {
    return -1;
  }
}

int FrameCount(uint64_t bytes, const ID_HEAD_LOG& head) {
  // Integer division drops a trailing partial frame, so a frame cut short at the end of the file
  // is not counted.
  return static_cast<int>(bytes / FrameSize(head.version, kIdLogRecordSize));
}

}  // namespace

int RecordCount(int day_offset) {
  return DailyCount(day_offset, [](const ID_HEAD_LOG& head, int64_t size) {
    return FrameCount(size - kIdLogHeaderSize, head);
  });
}

int UploadedCount(int day_offset) {
  return DailyCount(day_offset, [](const ID_HEAD_LOG& head, int64_t) {
    return FrameCount(head.upload_pointer, head);
  });
}

int AuditedCount(int day_offset) {
  return DailyCount(day_offset, [](const ID_HEAD_LOG& head, int64_t) {
    return FrameCount(head.audit_pointer, head);
  });
}

int LoadTodayHeader(ID_HEAD_LOG* head) {
  try {
    char name[kLogNameSize];
    if (DailyLogName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0) != 1) return -1;
    const auto log = OpenLogFile(name, LogAccess::kRead);
    ID_HEAD_LOG read;
    // A missing file or one shorter than a header gives 0 rather than -1.
    if (!log || !ReadHeader(log->file, &read)) return 0;
    *head = read;
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // namespace ostrel::idlog
