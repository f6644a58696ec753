#include "frame/trace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/debug_output.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/local_time.h"
#include "platform/named_mutex.h"

namespace ostrel {

namespace {

constexpr size_t kTraceBufferSize = 10240;
constexpr char kTraceFileName[] = "qelidlog.txt";
// Serialises appends of all processes of one system root, so two entries
// never interleave and none lands on top of another.
constexpr char kTraceLockName[] = "qelidlog_trace";

void AppendToTraceFile(const char* message) {
  platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds());
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d-->", now.year, now.month,
                now.day, now.hour, now.minute, now.second);
  std::string entry = stamp;
  entry += message;
  entry += "\r\n\r\n";

  // The file lock already excludes other threads (each holds its own open
  // file); the process lock keeps that true when the lock file is unusable.
  static std::mutex process_lock;
  std::lock_guard<std::mutex> guard(process_lock);
  platform::NamedMutex file_lock(kTraceLockName);
  platform::NamedMutexLock held(&file_lock);

  platform::File file;
  if (!file.Open(platform::JoinPath(platform::SystemRoot(), kTraceFileName),
                 platform::File::Mode::kOpenAlways)) {
    return;
  }
  int64_t end = file.Size();
  if (end < 0) return;
  file.WriteAt(static_cast<uint64_t>(end), entry.data(), entry.size());
}

}  // namespace

void QelTrace(const char* format, ...) {
  if (format == nullptr) return;
  // One buffer per call: concurrent callers each format their own message.
  char message[kTraceBufferSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (n < 0) message[0] = '\0';

  platform::DebugOutput(message);
  AppendToTraceFile(message);
}

}  // namespace ostrel
