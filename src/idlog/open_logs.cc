#include "idlog/open_logs.h"

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "base/no_destructor.h"
#include "idlog/handle_cache.h"
#include "platform/env.h"
#include "platform/process_id.h"
#include "text/idlog_texts.h"

namespace ostrel {
namespace {

using platform::File;
using platform::FileIdentity;
using platform::NamedMutex;

// Enough for the plain, server, unauthorised and BC logs of today and
// yesterday; beyond these the least recently used is let go.
constexpr size_t kMaxOpenLogs = 16;
constexpr size_t kMaxRoots = 4;
constexpr size_t kMaxDeliveries = 32;

class HandleTable {
 public:
  // The handle on `path` when it is on the file `identity` and open for
  // writing where that is asked; null otherwise.
  std::shared_ptr<OpenLog> Find(std::string_view path, const FileIdentity& identity, bool write) {
    auto lock = Hold();
    auto log = files_.Find(path);
    if (!log || log->identity != identity || (write && !log->writable)) return nullptr;
    return log;
  }

  // Keeps `log` as the handle on `path`, unless another thread kept one on
  // the same file meanwhile: the handle to use.
  std::shared_ptr<OpenLog> Keep(std::string_view path, std::shared_ptr<OpenLog> log) {
    std::shared_ptr<OpenLog> dropped;  // closed once the table is unlocked
    auto lock = Hold();
    if (auto kept = files_.Find(path);
        kept && kept->identity == log->identity && (kept->writable || !log->writable)) {
      return kept;
    }
    if (!closed_) dropped = files_.Put(std::string(path), log);
    return log;
  }

  void Forget(std::string_view path) {
    std::shared_ptr<OpenLog> dropped;
    auto lock = Hold();
    dropped = files_.Remove(path);
  }

  // A root whose lock file could not be made may have got one since.
  std::shared_ptr<NamedMutex> FindMutex(const std::string& root) {
    auto lock = Hold();
    auto mutex = mutexes_.Find(root);
    return mutex && mutex->valid() ? mutex : nullptr;
  }

  std::shared_ptr<NamedMutex> KeepMutex(const std::string& root,
                                        std::shared_ptr<NamedMutex> mutex) {
    std::shared_ptr<NamedMutex> dropped;
    auto lock = Hold();
    if (auto kept = mutexes_.Find(root); kept && kept->valid()) return kept;
    if (!closed_) dropped = mutexes_.Put(root, mutex);
    return mutex;
  }

  void SetDelivery(const void* reader, std::shared_ptr<OpenLog> log) {
    std::shared_ptr<OpenLog> dropped;
    auto lock = Hold();
    if (!log) {
      dropped = deliveries_.Remove(reader);
    } else if (!closed_) {
      dropped = deliveries_.Put(reader, std::move(log));
    }
  }

  std::shared_ptr<OpenLog> Delivery(const void* reader) {
    auto lock = Hold();
    return deliveries_.Find(reader);
  }

  void Close() {
    std::vector<std::shared_ptr<OpenLog>> files, deliveries;
    std::vector<std::shared_ptr<NamedMutex>> mutexes;
    auto lock = Hold();
    closed_ = true;
    files = files_.Clear();
    mutexes = mutexes_.Clear();
    deliveries = deliveries_.Clear();
  }

 private:
  // Locks the table. In a forked child it still holds its parent's handles:
  // closing them there closes only the child's copies.
  std::unique_lock<std::mutex> Hold() {
    std::unique_lock<std::mutex> lock(mu_);
    const int64_t pid = platform::CurrentProcessId();
    if (pid != pid_) {
      pid_ = pid;
      files_.Clear();
      mutexes_.Clear();
      deliveries_.Clear();
    }
    return lock;
  }

  std::mutex mu_;
  int64_t pid_ = 0;
  bool closed_ = false;
  HandleCache<std::string, OpenLog> files_{kMaxOpenLogs};
  HandleCache<std::string, NamedMutex> mutexes_{kMaxRoots};
  HandleCache<const void*, OpenLog> deliveries_{kMaxDeliveries};
};

// Closing empties the table instead of destroying it, so nothing is left
// behind and a late user finds it empty.
HandleTable& Table() {
  static NoDestructor<HandleTable> table;
  return *table.get();
}

// Runs when the library is unloaded (after its workers were joined) or the
// process ends.
struct CloseAtExit {
  ~CloseAtExit() { CloseOpenLogs(); }
} close_at_exit;

bool Open(const char* path, LogAccess access, OpenLog* log) {
  switch (access) {
    case LogAccess::kCreate:
      log->writable = log->file.Open(path, File::Mode::kOpenAlways);
      return log->writable;
    case LogAccess::kWrite:
      log->writable = log->file.Open(path, File::Mode::kReadWrite);
      return log->writable;
    case LogAccess::kRead:
      // Opened for writing where the process may, so that advancing a read
      // pointer later needs no second handle.
      log->writable = log->file.Open(path, File::Mode::kReadWrite);
      return log->writable || log->file.Open(path, File::Mode::kRead);
  }
  return false;
}

}  // namespace

void OpenLog::NoteWholeEnd(uint64_t end) {
  uint64_t known = whole_end.load(std::memory_order_relaxed);
  while (known < end && !whole_end.compare_exchange_weak(known, end, std::memory_order_relaxed)) {
  }
}

std::shared_ptr<OpenLog> OpenLogFile(const char* path, LogAccess access,
                                     platform::FileStatus* status) {
  platform::FileStatus now;
  if (!platform::StatPath(path, &now)) {
    // Let go of a handle on a removed file: it would keep its space.
    Table().Forget(path);
    if (access != LogAccess::kCreate) return nullptr;
  } else {
    if (now.is_directory) return nullptr;
    if (auto log = Table().Find(path, now.identity, access != LogAccess::kRead)) {
      if (status != nullptr) *status = now;
      return log;
    }
  }
  auto log = std::make_shared<OpenLog>();
  platform::FileStatus opened;
  if (!Open(path, access, log.get()) || !log->file.Status(&opened)) return nullptr;
  log->identity = opened.identity;
  if (status != nullptr) *status = opened;
  return Table().Keep(path, std::move(log));
}

void NoteDelivery(const void* reader, std::shared_ptr<OpenLog> log) noexcept {
  try {
    Table().SetDelivery(reader, std::move(log));
  } catch (...) {
    // Not remembered: the reader's advance then goes by the name.
  }
}

std::shared_ptr<OpenLog> DeliveredThrough(const void* reader) noexcept {
  try {
    return Table().Delivery(reader);
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<NamedMutex> LogMutex() {
  const std::string root = platform::SystemRoot();
  if (auto mutex = Table().FindMutex(root)) return mutex;
  return Table().KeepMutex(root, std::make_shared<NamedMutex>(text::kIdLogMutexName));
}

LogLock::LogLock() : mutex_(LogMutex()) {
  if (!mutex_->Lock()) mutex_.reset();
}

LogLock::~LogLock() {
  if (mutex_) mutex_->Unlock();
}

void CloseOpenLogs() { Table().Close(); }

}  // namespace ostrel
