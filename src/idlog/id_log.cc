#include "ostrel/id_log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/host_paths.h"
#include "base/trace.h"
#include "idlog/log_file.h"
#include "idlog/log_paths.h"
#include "idlog/log_server_list.h"
#include "idlog/open_logs.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "platform/named_mutex.h"
#include "platform/profile.h"
#include "text/idlog_texts.h"

// Hosts allocate the object themselves: exactly the members they know, in
// their order (a virtual table, an owned text, the 100-byte header, the mutex
// handle, the reader mode, another owned text).
static_assert(sizeof(CQelKavenorIDLog) ==
              (sizeof(void*) == 8 ? 8 + 8 + 100 + 4 + 8 + 4 + 4 + 8 : 4 + 4 + 100 + 4 + 4 + 4));

namespace {

using ostrel::FrameStatus;
using ostrel::LogAccess;
using ostrel::platform::NamedMutex;

constexpr unsigned long kInfinite = 0xFFFFFFFF;
// Room for any name the store forms.
constexpr unsigned int kNameSize = 4096;
// The cipher counts in int; nothing longer can be framed.
constexpr unsigned int kMaxRecordLength = INT32_MAX - 8;

// Every object opens the log mutex when it is made. It keeps the handle's
// address only: operations take the process's current handle (LogLock).
NamedMutex* ProcessLogMutex() {
  try {
    return ostrel::LogMutex().get();
  } catch (...) {
    return nullptr;
  }
}

// Holds the log mutex for a scope, so that it is released on every way out.
// The handle is the process's current one, not the object's: a handle does
// not outlive the library's unload, nor pass to a forked child.
class LogLock {
 public:
  LogLock() : mutex_(ostrel::LogMutex()) {
    if (!mutex_->Lock()) mutex_.reset();
  }
  ~LogLock() {
    if (mutex_) mutex_->Unlock();
  }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
  bool held() const { return mutex_ != nullptr; }

 private:
  std::shared_ptr<NamedMutex> mutex_;
};

std::unique_ptr<char[]> CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (copy) std::memcpy(copy.get(), text, size);
  return copy;
}

bool SameText(const std::unique_ptr<char[]>& owned, const char* text) {
  return owned && std::strcmp(owned.get(), text) == 0;
}

bool ValidLength(unsigned long length) { return length > 0 && length <= kMaxRecordLength; }

// No exception leaves an operation (names and buffers may fail to allocate):
// it becomes the operation's failure result.
template <typename Result, typename Operation>
Result Guarded(Result failure, Operation operation) {
  try {
    return operation();
  } catch (...) {
    return failure;
  }
}

int Append(ID_HEAD_LOG* head, const char* name, const void* record, unsigned int length,
           bool note_time) {
  if (name == nullptr || *name == '\0' || record == nullptr || !ValidLength(length)) return 0;
  return Guarded(0, [&] {
    LogLock lock;
    if (!lock.held()) return 0;
    // Under the lock no other append moves the end.
    ostrel::platform::FileStatus status;
    const auto log = ostrel::OpenLogFile(name, LogAccess::kCreate, &status);
    if (!log || !ostrel::AppendRecord(&log->file, name, status.size, record, length, head)) {
      return 0;
    }
    if (note_time) ostrel::NoteLogLastTime(ostrel::platform::NowSeconds());
    return 1;
  });
}

// A reader met a whole frame at `at` whose checksum fails. Under the lock no
// append is in flight, so if it still fails there it is damaged for good: it
// is copied aside and the reader's pointer in the file moves past it, so the
// records behind it still flow. The log itself is left as it is. True with
// the offset to read next. `log` is the file it was read from, under `name`.
bool StepPastDamaged(ostrel::OpenLog* log, const char* name, unsigned int mode, uint32_t at,
                     uint32_t length, uint32_t* next) {
  LogLock lock;
  ID_HEAD_LOG head;
  if (!lock.held() || !log->writable || !ostrel::ReadHeader(log->file, &head)) return false;
  ostrel::platform::File& file = log->file;
  const uint64_t frame_size = ostrel::FrameSize(head.version, length);
  uint32_t* pointer = ostrel::ReaderPointer(&head, mode);
  const uint32_t current = ostrel::AlignedPointer(*pointer, frame_size);
  if (current > at) {  // another reader of this pointer got past it first
    *next = current;
    return true;
  }
  std::vector<uint8_t> probe(length);
  if (ostrel::ReadRecord(file, head.version, at, probe.data(), length) != FrameStatus::kDamaged) {
    return false;  // reads well now; the next read delivers it
  }
  const bool copied = ostrel::CopyFrameAside(file, name, at, frame_size);
  *pointer = static_cast<uint32_t>(at + frame_size);
  if (!file.WriteAt(0, &head, sizeof head)) return false;
  ostrel::QelTrace(ostrel::text::kTraceBadFrame, name, at,
                   copied ? (std::string(name) + ostrel::text::kBadFrameSuffix).c_str() : "(none)",
                   mode);
  *next = *pointer;
  return true;
}

// The next unread record of one file for a reader of `mode`: the handle it
// was read through, or null when none was delivered. `head` receives the
// header as this read used it.
std::shared_ptr<ostrel::OpenLog> ReadNext(const char* name, unsigned int mode, void* buffer,
                                          uint32_t length, ID_HEAD_LOG* head) {
  auto log = ostrel::OpenLogFile(name, LogAccess::kRead);
  if (!log || !ostrel::ReadHeader(log->file, head)) return nullptr;
  if (head->upload_pointer == 0) head->upload_pointer = ostrel::kIdLogHeaderSize;
  if (head->audit_pointer == 0) head->audit_pointer = ostrel::kIdLogHeaderSize;
  uint32_t* pointer = ostrel::ReaderPointer(head, mode);
  const uint32_t aligned =
      ostrel::AlignedPointer(*pointer, ostrel::FrameSize(head->version, length));
  if (aligned != *pointer) {
    ostrel::QelTrace(ostrel::text::kTraceMisalignedPointer, *pointer, name, aligned);
    *pointer = aligned;
  }
  for (;;) {
    switch (ostrel::ReadRecord(log->file, head->version, *pointer, buffer, length)) {
      case FrameStatus::kRecord:
        log->NoteWholeEnd(*pointer + ostrel::FrameSize(head->version, length));
        return log;
      case FrameStatus::kNone:
        return nullptr;
      case FrameStatus::kDamaged:
        if (!StepPastDamaged(log.get(), name, mode, *pointer, length, pointer)) return nullptr;
        break;
    }
  }
}

// `count` of the header and length of the day's plain daily log, read
// under the lock; -1 on any failure.
template <typename Count>
int DailyCount(int day_offset, Count count) {
  return Guarded(-1, [&] {
    char name[kNameSize];
    if (CQelKavenorIDLog::GetLogFileName(name, sizeof name, day_offset, ostrel::kPlainDailyLog,
                                         nullptr, 0) != 1) {
      return -1;
    }
    LogLock lock;
    if (!lock.held()) return -1;
    ostrel::platform::FileStatus status;
    const auto log = ostrel::OpenLogFile(name, LogAccess::kRead, &status);
    ID_HEAD_LOG head;
    if (!log || !ostrel::ReadHeader(log->file, &head)) return -1;
    return count(head, status.size);
  });
}

int FrameCount(uint64_t bytes, const ID_HEAD_LOG& head) {
  return static_cast<int>(bytes / ostrel::FrameSize(head.version, ostrel::kIdLogRecordSize));
}

// A server's IP text becomes a directory name; it must stay one level.
bool SafeServerText(const char* ip) { return *ip != '\0' && std::strpbrk(ip, "/\\") == nullptr; }

// How a kind of daily log is named: its format, and the server the name
// takes, if any. No format when a server log lacks its server.
struct DailyLog {
  const char* format = nullptr;
  const char* server_ip = nullptr;
};

DailyLog DailyLogOf(int kind, const char* server_ip, int server_port) {
  if (kind == ostrel::kPlainDailyLog) return {ostrel::text::kDailyLogName, nullptr};
  if (server_ip == nullptr || server_port == 0 || !SafeServerText(server_ip)) return {};
  return {ostrel::text::kServerLogName, server_ip};
}

}  // namespace

CQelKavenorIDLog::CQelKavenorIDLog()
    : m_head{}, m_mutex(ProcessLogMutex()), m_mode(ostrel::kUploadReader) {}

CQelKavenorIDLog::CQelKavenorIDLog(unsigned int mode)
    : m_head{}, m_mutex(ProcessLogMutex()), m_mode(mode) {}

CQelKavenorIDLog::CQelKavenorIDLog(const CQelKavenorIDLog& other)
    : m_currentFile(CopyText(other.m_currentFile.get())),
      m_head(other.m_head),
      m_mutex(other.m_mutex),
      m_mode(other.m_mode),
      m_finishedFile(CopyText(other.m_finishedFile.get())) {
  ostrel::NoteDelivery(this, ostrel::DeliveredThrough(&other));
}

CQelKavenorIDLog& CQelKavenorIDLog::operator=(const CQelKavenorIDLog& other) {
  if (this != &other) {
    m_currentFile = CopyText(other.m_currentFile.get());
    m_head = other.m_head;
    m_mutex = other.m_mutex;
    m_mode = other.m_mode;
    m_finishedFile = CopyText(other.m_finishedFile.get());
    ostrel::NoteDelivery(this, ostrel::DeliveredThrough(&other));
  }
  return *this;
}

CQelKavenorIDLog::~CQelKavenorIDLog() { ostrel::NoteDelivery(this, nullptr); }

int CQelKavenorIDLog::WriteNewLogEx(const char* file_name, const void* record,
                                    unsigned int length) {
  return Append(&m_head, file_name, record, length, /*note_time=*/true);
}

int CQelKavenorIDLog::WriteNewLog(const void* record, unsigned int length) {
  // A server list that can't be read gives no copies; the result stays 1.
  Guarded(0, [&] {
    ostrel::CLogServerList servers;
    const int count = servers.Load();
    for (int i = 0; i < count; ++i) {
      char ip[sizeof(ostrel::LOGSERVER_ENTRY::ip)];
      uint16_t port = 0;
      char name[kNameSize];
      if (servers.GetServer(i, ip, sizeof ip, &port) != 1 ||
          GetLogFileName(name, sizeof name, 0, ostrel::kServerDailyLog, ip, port) != 1) {
        continue;
      }
      if (!ostrel::platform::PathExists(name)) ostrel::CreateDirectoryLevels(name);
      WriteNewLogEx(name, record, length);
    }
    return 1;
  });
  return 1;
}

int CQelKavenorIDLog::WriteUnAuthLog(const void* record, unsigned int length) {
  char name[kNameSize];
  const size_t suffix = std::strlen(ostrel::text::kUnauthSuffix);
  if (GetLogFileName(name, sizeof name - suffix, 0, ostrel::kPlainDailyLog, nullptr, 0) != 1) {
    return 0;
  }
  // idYYYYMMDD.log becomes idYYYYMMDD_unauth.log.
  char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return 0;
  std::memmove(dot + suffix, dot, std::strlen(dot) + 1);
  std::memcpy(dot, ostrel::text::kUnauthSuffix, suffix);
  return Append(&m_head, name, record, length, /*note_time=*/false);
}

int CQelKavenorIDLog::WriteBCLog(const void* record, unsigned int length) {
  char name[kNameSize];
  if (GetBCLogFileName(name, sizeof name, 0) != 1) return 0;
  return Append(&m_head, name, record, length, /*note_time=*/false);
}

int CQelKavenorIDLog::ReadNewGameLog(void* buffer, unsigned int length, int kind, char* server_ip,
                                     int server_port) {
  m_currentFile.reset();
  if (buffer == nullptr || !ValidLength(length)) return 0;
  return Guarded(0, [&] {
    const DailyLog daily = DailyLogOf(kind, server_ip, server_port);
    if (daily.format == nullptr) return 0;
    char yesterday[kNameSize];
    char today[kNameSize];
    const ostrel::DailyName names[] = {{-1, yesterday, sizeof yesterday}, {0, today, sizeof today}};
    ostrel::FormatDailyNames(names, daily.format, daily.server_ip, server_port);
    // Yesterday's unread records go first. Once it has no whole frame left
    // to give, it is done for this object: a frame cut short there would
    // never be completed, and must not hold back today's records.
    const char* name = nullptr;
    std::shared_ptr<ostrel::OpenLog> log;
    if (yesterday[0] != '\0' && !SameText(m_finishedFile, yesterday)) {
      log = ReadNext(yesterday, m_mode, buffer, length, &m_head);
      if (log) {
        name = yesterday;
      } else {
        m_finishedFile = CopyText(yesterday);
      }
    }
    if (!log && today[0] != '\0') {
      log = ReadNext(today, m_mode, buffer, length, &m_head);
      name = today;
    }
    if (log) m_currentFile = CopyText(name);
    ostrel::NoteDelivery(this, m_currentFile ? std::move(log) : nullptr);
    return m_currentFile ? 1 : 0;
  });
}

int CQelKavenorIDLog::RefreshLogPointer(unsigned long length) {
  if (!m_currentFile || !ValidLength(length)) return 0;
  return Guarded(0, [&] {
    LogLock lock;
    if (!lock.held()) return 0;
    // The file the record came from, even if its name now stands for
    // another.
    auto log = ostrel::DeliveredThrough(this);
    if (!log || !log->writable) log = ostrel::OpenLogFile(m_currentFile.get(), LogAccess::kWrite);
    ID_HEAD_LOG head;
    if (!log || !ostrel::ReadHeader(log->file, &head)) return 0;
    ostrel::platform::File& file = log->file;
    const uint64_t next =
        uint64_t{*ostrel::ReaderPointer(&m_head, m_mode)} + ostrel::FrameSize(head.version, length);
    // Past the end, the record delivered was not `length` bytes long.
    if (next > log->whole_end.load(std::memory_order_relaxed)) {
      const int64_t size = file.Size();
      if (size < 0 || next > static_cast<uint64_t>(size)) return 0;
    }
    uint32_t* pointer = ostrel::ReaderPointer(&head, m_mode);
    // Read pointers only grow: a parallel reader of the same pointer may
    // have got further already.
    if (*pointer >= next) return 1;
    *pointer = static_cast<uint32_t>(next);
    return file.WriteAt(0, &head, sizeof head) ? 1 : 0;
  });
}

int CQelKavenorIDLog::GetRecordCount(int day_offset) {
  return DailyCount(day_offset, [](const ID_HEAD_LOG& head, int64_t size) {
    return FrameCount(size - ostrel::kIdLogHeaderSize, head);
  });
}

int CQelKavenorIDLog::GetReadCount(int day_offset) {
  return DailyCount(day_offset, [](const ID_HEAD_LOG& head, int64_t) {
    return FrameCount(head.upload_pointer, head);
  });
}

int CQelKavenorIDLog::GetSendToHDCount(int day_offset) {
  return DailyCount(day_offset, [](const ID_HEAD_LOG& head, int64_t) {
    return FrameCount(head.audit_pointer, head);
  });
}

int CQelKavenorIDLog::GetCount(const char* /*unused_name*/, long /*unused_value*/) {
  return Guarded(0, [&] {
    char name[kNameSize];
    if (GetLogFileName(name, sizeof name, 0, ostrel::kPlainDailyLog, nullptr, 0) != 1) return -1;
    const auto log = ostrel::OpenLogFile(name, LogAccess::kRead);
    ID_HEAD_LOG head;
    if (!log || !ostrel::ReadHeader(log->file, &head)) return 0;
    m_head = head;
    return 1;
  });
}

int CQelKavenorIDLog::GetItemData(long /*unused_index*/, int /*unused_kind*/,
                                  void* /*unused_buffer*/, unsigned int /*unused_size*/) {
  return 1;
}

int CQelKavenorIDLog::GetLogFileName(char* buffer, unsigned int buffer_size, int day_offset,
                                     int kind, char* server_ip, int server_port) {
  return Guarded(0, [&] {
    const DailyLog log = DailyLogOf(kind, server_ip, server_port);
    if (log.format == nullptr) return 0;
    return ostrel::FormatDailyName(buffer, buffer_size, day_offset, log.format, log.server_ip,
                                   server_port);
  });
}

int CQelKavenorIDLog::GetBCLogFileName(char* buffer, unsigned int buffer_size, int day_offset) {
  return Guarded(0, [&] {
    return ostrel::FormatDailyName(buffer, buffer_size, day_offset, ostrel::text::kBcLogName);
  });
}

long CQelKavenorIDLog::_GetLogLastTime() {
  return Guarded(0L, [] {
    const std::string value = ostrel::platform::GetProfileString(
        ostrel::QelIniPath(), ostrel::text::kLogLastTimeSection, ostrel::text::kLogLastTimeKey, "");
    return std::strtol(value.c_str(), nullptr, 10);
  });
}

int CQelKavenorIDLog::_SetLogLastTime(long seconds) {
  return Guarded(0, [&] {
    return ostrel::platform::WriteProfileString(
               ostrel::QelIniPath(), ostrel::text::kLogLastTimeSection,
               ostrel::text::kLogLastTimeKey, std::to_string(seconds))
               ? 1
               : 0;
  });
}

void CQelKavenorIDLog::InitLogHeader(ID_HEAD_LOG& header) { ostrel::InitHeader(&header); }

void CQelKavenorIDLog::GetQelCurrentPath(char* path) { ostrel::GetHostDirectory(path); }

// The operations above hold the mutex through LogLock; these two remain
// for code built against the class as hosts know it. Like the operations,
// they use the process's current handle.
int CQelKavenorIDLog::Lock(unsigned long milliseconds) {
  return Guarded(0, [&] {
    const auto mutex = ostrel::LogMutex();
    const bool held = milliseconds == kInfinite
                          ? mutex->Lock()
                          : mutex->LockFor(static_cast<int64_t>(milliseconds));
    return held ? 1 : 0;
  });
}

void CQelKavenorIDLog::Unlock() {
  Guarded(0, [] {
    ostrel::LogMutex()->Unlock();
    return 0;
  });
}
