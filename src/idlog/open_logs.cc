#include "idlog/open_logs.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "base/no_destructor.h"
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
    Slot<std::string, OpenLog>* slot = Lookup(files_, path);
    if (slot == nullptr || slot->handle->identity != identity ||
        (write && !slot->handle->writable)) {
      return nullptr;
    }
    return slot->handle;
  }

  // Keeps `log` as the handle on `path`, unless another thread kept one on
  // the same file meanwhile: the handle to use.
  std::shared_ptr<OpenLog> Keep(std::string_view path, std::shared_ptr<OpenLog> log) {
    std::shared_ptr<OpenLog> dropped;  // closed once the table is unlocked
    auto lock = Hold();
    if (auto* slot = Lookup(files_, path)) {
      if (slot->handle->identity == log->identity && (slot->handle->writable || !log->writable)) {
        return slot->handle;
      }
      dropped = std::exchange(slot->handle, log);
      return log;
    }
    dropped = Insert(&files_, kMaxOpenLogs, std::string(path), log);
    return log;
  }

  void Forget(std::string_view path) {
    std::shared_ptr<OpenLog> dropped;
    auto lock = Hold();
    if (auto* slot = Lookup(files_, path)) dropped = Remove(&files_, slot);
  }

  // A root whose lock file could not be made may have got one since.
  std::shared_ptr<NamedMutex> FindMutex(const std::string& root) {
    auto lock = Hold();
    auto* slot = Lookup(mutexes_, root);
    return slot != nullptr && slot->handle->valid() ? slot->handle : nullptr;
  }

  std::shared_ptr<NamedMutex> KeepMutex(const std::string& root,
                                        std::shared_ptr<NamedMutex> mutex) {
    std::shared_ptr<NamedMutex> dropped;
    auto lock = Hold();
    if (auto* slot = Lookup(mutexes_, root)) {
      if (slot->handle->valid()) return slot->handle;
      dropped = std::exchange(slot->handle, mutex);
      return mutex;
    }
    dropped = Insert(&mutexes_, kMaxRoots, root, mutex);
    return mutex;
  }

  void SetDelivery(const void* reader, std::shared_ptr<OpenLog> log) {
    std::shared_ptr<OpenLog> dropped;
    auto lock = Hold();
    if (auto* slot = Lookup(deliveries_, reader)) {
      dropped = log ? std::exchange(slot->handle, std::move(log)) : Remove(&deliveries_, slot);
    } else if (log) {
      dropped = Insert(&deliveries_, kMaxDeliveries, reader, std::move(log));
    }
  }

  std::shared_ptr<OpenLog> Delivery(const void* reader) {
    auto lock = Hold();
    auto* slot = Lookup(deliveries_, reader);
    return slot != nullptr ? slot->handle : nullptr;
  }

  void Close() {
    std::vector<Slot<std::string, OpenLog>> files;
    std::vector<Slot<std::string, NamedMutex>> mutexes;
    std::vector<Slot<const void*, OpenLog>> deliveries;
    auto lock = Hold();
    closed_ = true;
    files.swap(files_);
    mutexes.swap(mutexes_);
    deliveries.swap(deliveries_);
  }

 private:
  template <typename Key, typename T>
  struct Slot {
    Key key;
    std::shared_ptr<T> handle;
    uint64_t used = 0;
  };

  // Locks the table. In a forked child it still holds its parent's handles:
  // closing them there closes only the child's copies.
  std::unique_lock<std::mutex> Hold() {
    std::unique_lock<std::mutex> lock(mu_);
    const int64_t pid = platform::CurrentProcessId();
    if (pid != pid_) {
      pid_ = pid;
      files_.clear();
      mutexes_.clear();
      deliveries_.clear();
    }
    return lock;
  }

  // The slot of `key`, marked as used; null when there is none.
  template <typename Key, typename T, typename Wanted>
  Slot<Key, T>* Lookup(std::vector<Slot<Key, T>>& slots, const Wanted& key) {
    for (auto& slot : slots) {
      if (slot.key == key) {
        slot.used = ++clock_;
        return &slot;
      }
    }
    return nullptr;
  }

  // Takes a slot out; its handle is returned.
  template <typename Key, typename T>
  std::shared_ptr<T> Remove(std::vector<Slot<Key, T>>* slots, Slot<Key, T>* slot) {
    std::shared_ptr<T> handle = std::move(slot->handle);
    slots->erase(slots->begin() + (slot - slots->data()));
    return handle;
  }

  // Adds a slot unless the table is closed, making room by taking out the
  // least recently used one, which is returned.
  template <typename Key, typename T>
  std::shared_ptr<T> Insert(std::vector<Slot<Key, T>>* slots, size_t limit, Key key,
                            std::shared_ptr<T> handle) {
    if (closed_) return nullptr;
    std::shared_ptr<T> dropped;
    if (slots->size() >= limit) {
      auto oldest = std::min_element(slots->begin(), slots->end(),
                                     [](const auto& a, const auto& b) { return a.used < b.used; });
      dropped = Remove(slots, &*oldest);
    }
    slots->push_back({std::move(key), std::move(handle), ++clock_});
    return dropped;
  }

  std::mutex mu_;
  int64_t pid_ = 0;
  bool closed_ = false;
  uint64_t clock_ = 0;
  std::vector<Slot<std::string, OpenLog>> files_;
  std::vector<Slot<std::string, NamedMutex>> mutexes_;
  std::vector<Slot<const void*, OpenLog>> deliveries_;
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

void CloseOpenLogs() { Table().Close(); }

}  // namespace ostrel
