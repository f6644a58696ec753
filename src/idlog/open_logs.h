// The process's open handles on the ID logs. Store objects live for one
// operation each; rather than open the log mutex and the log file at every
// call, all of a process's objects share one handle on each, kept between
// calls:
//  - the log mutex, one handle per system root. It is recursive per thread,
//    as a Windows mutex is across all its handles.
//  - the log files, by name. A checked open looks the name up afresh, so a
//    file removed, replaced or renamed on disk is opened anew and never read
//    through a stale handle. Only handles are kept, never contents.
// A forked child lets go of what it inherited and opens its own: a lock
// shared with its parent would not keep the two apart. Everything is let go
// when the library is unloaded or the process ends; a handle in use then
// stays valid until its user drops it, and later calls open their own.
#ifndef OSTREL_IDLOG_OPEN_LOGS_H_
#define OSTREL_IDLOG_OPEN_LOGS_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/named_mutex.h"

namespace ostrel {

struct OpenLog {
  platform::File file;
  platform::FileIdentity identity;
  bool writable = false;
  // The end of the furthest whole frame read from the file: it is at least
  // this long, since frames are only ever appended and no writer cuts back
  // a whole one.
  std::atomic<uint64_t> whole_end{0};

  void NoteWholeEnd(uint64_t end);
};

enum class LogAccess {
  kRead,    // an existing file, to read
  kWrite,   // an existing file, to read and write
  kCreate,  // to read and write, created when absent
};

// The file that `path` names now, open for `access`: the process's handle
// when it is still on that file, else a new one. Null when there is no such
// file or it can't be opened so. `status` (optional) receives the file's
// status as this call found it.
std::shared_ptr<OpenLog> OpenLogFile(const char* path, LogAccess access,
                                     platform::FileStatus* status = nullptr);

// Which handle a store object (`reader`) last delivered a record through, so
// that advancing its read pointer goes to that file even when the name has
// since been given to another: moved there, the pointer would skip records
// never read. Null forgets. Kept for a bounded number of readers; one that
// is not found advances the file its name stands for.
void NoteDelivery(const void* reader, std::shared_ptr<OpenLog> log) noexcept;
std::shared_ptr<OpenLog> DeliveredThrough(const void* reader) noexcept;

// The log mutex of the current system root. Never null; it may be invalid
// (its lock file could not be made), and then it can't be locked.
std::shared_ptr<platform::NamedMutex> LogMutex();

// Holds the log mutex of the current system root for a scope, so that it is
// released on every way out. The process's current handle, never one kept
// in an object: a handle does not outlive the library's unload, nor pass to
// a forked child.
class LogLock {
 public:
  LogLock();
  ~LogLock();
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
  bool held() const { return mutex_ != nullptr; }

 private:
  std::shared_ptr<platform::NamedMutex> mutex_;
};

// Lets go of every handle, and keeps none from now on; the library's unload
// does this.
void CloseOpenLogs();

}  // namespace ostrel

#endif  // OSTREL_IDLOG_OPEN_LOGS_H_
