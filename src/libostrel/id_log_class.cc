// The exported store class: a thin shell over the store's writer, reader
// and counts. Its state lives in its own members, as hosts allocate it.
#include <cstdint>
#include <cstring>
#include <new>

#include "base/host_paths.h"
#include "idlog/log_counts.h"
#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "idlog/log_paths.h"
#include "idlog/log_reader.h"
#include "idlog/log_writer.h"
#include "idlog/open_logs.h"
#include "libostrel/guarded.h"
#include "ostrel/id_log.h"
#include "platform/named_mutex.h"

// Hosts allocate the object themselves: exactly the members they know, in
// their order (a virtual table, an owned text, the 100-byte header, the mutex
// handle, the reader mode, another owned text).
static_assert(sizeof(CQelKavenorIDLog) ==
              (sizeof(void*) == 8 ? 8 + 8 + 100 + 4 + 8 + 4 + 4 + 8 : 4 + 4 + 100 + 4 + 4 + 4));

namespace {

constexpr unsigned long kInfinite = 0xFFFFFFFF;

// Every object opens the log mutex when it is made. It keeps the handle's
// address only: operations take the process's current handle.
ostrel::platform::NamedMutex* ProcessLogMutex() {
  try {
    return ostrel::LogMutex().get();
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<char[]> CopyText(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t size = std::strlen(text) + 1;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
  if (copy) std::memcpy(copy.get(), text, size);
  return copy;
}

using ostrel::Guarded;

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
  return ostrel::idlog::Writer(&m_head).Append(file_name, record, length) ? 1 : 0;
}

int CQelKavenorIDLog::WriteNewLog(const void* record, unsigned int length) {
  ostrel::idlog::Writer(&m_head).AppendToServerLogs(record, length);
  return 1;
}

int CQelKavenorIDLog::WriteUnAuthLog(const void* record, unsigned int length) {
  return ostrel::idlog::Writer(&m_head).AppendToUnauthLog(record, length) ? 1 : 0;
}

int CQelKavenorIDLog::WriteBCLog(const void* record, unsigned int length) {
  return ostrel::idlog::Writer(&m_head).AppendToBcLog(record, length) ? 1 : 0;
}

int CQelKavenorIDLog::ReadNewGameLog(void* buffer, unsigned int length, int kind, char* server_ip,
                                     int server_port) {
  ostrel::idlog::Reader reader({&m_currentFile, &m_head, &m_finishedFile}, m_mode, this, nullptr);
  return reader.Read(buffer, length, kind, server_ip, server_port) ? 1 : 0;
}

int CQelKavenorIDLog::RefreshLogPointer(unsigned long length) {
  ostrel::idlog::Reader reader({&m_currentFile, &m_head, &m_finishedFile}, m_mode, this, nullptr);
  return reader.Advance(length) ? 1 : 0;
}

int CQelKavenorIDLog::GetRecordCount(int day_offset) {
  return ostrel::idlog::RecordCount(day_offset);
}

int CQelKavenorIDLog::GetReadCount(int day_offset) {
  return ostrel::idlog::UploadedCount(day_offset);
}

int CQelKavenorIDLog::GetSendToHDCount(int day_offset) {
  return ostrel::idlog::AuditedCount(day_offset);
}

int CQelKavenorIDLog::GetCount(const char* /*unused_name*/, long /*unused_value*/) {
  return ostrel::idlog::LoadTodayHeader(&m_head);
}

int CQelKavenorIDLog::GetItemData(long /*unused_index*/, int /*unused_kind*/,
                                  void* /*unused_buffer*/, unsigned int /*unused_size*/) {
  return 1;
}

int CQelKavenorIDLog::GetLogFileName(char* buffer, unsigned int buffer_size, int day_offset,
                                     int kind, char* server_ip, int server_port) {
  return ostrel::idlog::DailyLogName(buffer, buffer_size, day_offset, kind, server_ip, server_port);
}

int CQelKavenorIDLog::GetBCLogFileName(char* buffer, unsigned int buffer_size, int day_offset) {
  return ostrel::idlog::BcLogName(buffer, buffer_size, day_offset);
}

long CQelKavenorIDLog::_GetLogLastTime() {
  return Guarded(0L, [] { return ostrel::LogLastTime(); });
}

int CQelKavenorIDLog::_SetLogLastTime(long seconds) {
  return Guarded(0, [&] { return ostrel::SetLogLastTime(seconds) ? 1 : 0; });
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
