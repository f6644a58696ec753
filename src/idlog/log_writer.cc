#include "idlog/log_writer.h"

#include <cstring>

#include "base/host_paths.h"
#include "base/trace.h"
#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "idlog/log_paths.h"
#include "idlog/log_server_list.h"
#include "idlog/open_logs.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "text/idlog_texts.h"

namespace ostrel::idlog {
namespace {

// Appends one frame to a file of `size` bytes, the caller holding the log
// mutex. `head` receives the file's header.
bool AppendTo(platform::File* file, const char* path, int64_t size, const void* record,
              uint32_t length, ID_HEAD_LOG* head) {
  if (size < 0) return false;
  if (size < kIdLogHeaderSize) {
    // Nothing but (part of) a header: no record can be lost by starting over.
    InitHeader(head);
    if (!file->WriteAt(0, head, sizeof *head)) return false;
    size = kIdLogHeaderSize;
  } else if (!ReadHeader(*file, head)) {
    return false;
  }
  // Under a damaged header the frames' size is unknown: a frame written
  // there would be read back as anything, and cutting could take a record.
  if (!KnownVersion(head->version)) {
    QelTrace(text::kTraceUnknownVersion, path, head->version);
    return false;
  }

  const uint64_t frame_size = FrameSize(head->version, length);
  const uint64_t whole = kIdLogHeaderSize + (size - kIdLogHeaderSize) / frame_size * frame_size;
  if (whole != static_cast<uint64_t>(size)) {
    QelTrace(text::kTraceTornFrame, path, static_cast<long long>(size),
             static_cast<long long>(whole));
    if (!file->Truncate(whole)) return false;
  }
  FrameBuffer frame(frame_size);
  EncodeFrame(head->version, record, length, frame.data());
  return file->WriteAt(whole, frame.data(), frame.size());
}

}  // namespace

bool Writer::AppendFrame(const char* path, const void* record, uint32_t length, bool note_time) {
  if (path == nullptr || *path == '\0' || record == nullptr || !ValidRecordLength(length)) {
    return false;
  }
  try {
    LogLock lock;
    if (!lock.held()) return false;
    // Under the lock no other append moves the end.
    platform::FileStatus status;
    const auto log = OpenLogFile(path, LogAccess::kCreate, &status);
    if (!log || !AppendTo(&log->file, path, status.size, record, length, head_)) return false;
    if (note_time) NoteLogLastTime(platform::NowSeconds());
    return true;
  } catch (...) {
    return false;
  }
}

bool Writer::Append(const char* path, const void* record, uint32_t length) {
  return AppendFrame(path, record, length, /*note_time=*/true);
}

bool Writer::AppendOlderDaily(const void* record, uint32_t length) {
  char name[kLogNameSize];
  if (DailyLogName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0) != 1) return false;
  try {
    // Held across both steps (the lock is recursive), so no other append
    // finds the file between its header and its first frame.
    LogLock lock;
    if (!lock.held()) return false;
    platform::FileStatus status;
    const auto log = OpenLogFile(name, LogAccess::kCreate, &status);
    if (!log || status.size < 0) return false;
    if (status.size < kIdLogHeaderSize) {
      ID_HEAD_LOG head;
      InitOlderHeader(&head);
      if (!log->file.WriteAt(0, &head, sizeof head)) return false;
    }
    return AppendFrame(name, record, length, /*note_time=*/false);
  } catch (...) {
    return false;
  }
}

int Writer::AppendToServerLogs(const void* record, uint32_t length) {
  int written = 0;
  try {
    CLogServerList servers;
    const int count = servers.Load();
    for (int i = 0; i < count; ++i) {
      char ip[sizeof(LOGSERVER_ENTRY::ip)];
      uint16_t port = 0;
      char name[kLogNameSize];
      if (servers.GetServer(i, ip, sizeof ip, &port) != 1 ||
          DailyLogName(name, sizeof name, 0, kServerDailyLog, ip, port) != 1) {
        continue;
      }
      if (!platform::PathExists(name)) CreateDirectoryLevels(name);
      if (Append(name, record, length)) ++written;
    }
  } catch (...) {
    // A server list that can't be read gives no more copies.
  }
  return written;
}

bool Writer::AppendToUnauthLog(const void* record, uint32_t length) {
  char name[kLogNameSize];
  const size_t suffix = std::strlen(text::kUnauthSuffix);
  if (DailyLogName(name, sizeof name - suffix, 0, kPlainDailyLog, nullptr, 0) != 1) return false;
  // idYYYYMMDD.log becomes idYYYYMMDD_unauth.log.
  char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  std::memmove(dot + suffix, dot, std::strlen(dot) + 1);
  std::memcpy(dot, text::kUnauthSuffix, suffix);
  return AppendFrame(name, record, length, /*note_time=*/false);
}

bool Writer::AppendToBcLog(const void* record, uint32_t length) {
  char name[kLogNameSize];
  if (BcLogName(name, sizeof name, 0) != 1) return false;
  return AppendFrame(name, record, length, /*note_time=*/false);
}

}  // namespace ostrel::idlog
