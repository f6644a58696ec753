#include "base/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/debug_output.h"
#include "platform/env.h"
#include "platform/local_time.h"

namespace ostrel {

namespace {

constexpr size_t kTraceBufferSize = 10240;
constexpr size_t kStampSize = 32;  // "2024-06-11 20:15:03-->" and room to spare
constexpr char kEntryEnd[] = "\r\n\r\n";
constexpr char kTraceFileName[] = "qelidlog.txt";

// The trace file stays open from one entry to the next, since opening it
// for each cost more than the rest of the entry. Other processes append to
// it as well; an entry written in one piece needs no lock between them.
// Neither needs destroying, so a thread may still trace while the process
// exits.
std::mutex trace_file_mu;
platform::AppendFile* trace_file = nullptr;  // guarded by trace_file_mu
bool trace_file_closed = false;              // guarded by trace_file_mu

void AppendToTraceFile(std::string_view entry) {
  const std::string path = platform::JoinPath(platform::SystemRoot(), kTraceFileName);
  std::lock_guard<std::mutex> lock(trace_file_mu);
  if (trace_file_closed) return;
  if (trace_file == nullptr) trace_file = new (std::nothrow) platform::AppendFile;
  // A file that can't be opened or written loses the entry.
  if (trace_file != nullptr) trace_file->Append(path, entry);
}

// Closed when the library is unloaded, so that a host loading and unloading
// it keeps no descriptor behind. Unload routines of a smaller priority run
// after the others: the library's shut-down, which may trace, comes first.
__attribute__((destructor(101))) void CloseTraceFileAtUnload() { CloseTraceFile(); }

}  // namespace

void CloseTraceFile() {
  std::lock_guard<std::mutex> lock(trace_file_mu);
  delete trace_file;
  trace_file = nullptr;
  trace_file_closed = true;
}

void QelTrace(const char* format, ...) {
  if (format == nullptr) return;
  // The whole entry in one buffer per call, the message formatted in place
  // after its time stamp: concurrent callers each build their own.
  char entry[kStampSize + kTraceBufferSize + sizeof(kEntryEnd)];
  platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds());
  int stamped = std::snprintf(entry, kStampSize, "%04d-%02d-%02d %02d:%02d:%02d-->", now.year,
                              now.month, now.day, now.hour, now.minute, now.second);
  const size_t stamp_length =
      stamped < 0 ? 0 : std::min(static_cast<size_t>(stamped), kStampSize - 1);

  char* message = entry + stamp_length;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(message, kTraceBufferSize, format, args);
  va_end(args);
  if (n < 0) message[0] = '\0';
  // Messages end at their first zero byte, even one that %c wrote.
  const size_t message_length = std::strlen(message);

  platform::DebugOutput(std::string_view(message, message_length));
  std::memcpy(message + message_length, kEntryEnd, sizeof(kEntryEnd) - 1);
  AppendToTraceFile(std::string_view(entry, stamp_length + message_length + sizeof(kEntryEnd) - 1));
}

}  // namespace ostrel
