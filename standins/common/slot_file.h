// A table of fixed-size slots in a file under the system root, shared by
// every process of the site: each call locks the table's named mutex, reads
// every slot and rewrites the slots it changes in place. The lock and the
// file are opened once per process and system root, so a call costs a lock,
// a read and the writes it makes.
#ifndef OSTREL_STANDINS_COMMON_SLOT_FILE_H_
#define OSTREL_STANDINS_COMMON_SLOT_FILE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/named_mutex.h"

namespace ostrel::standins {

template <typename Slot>
class SlotFile {
 public:
  // The table <system root>/<folder>/<file_name>, locked until destruction.
  SlotFile(const char* folder, const char* file_name, const char* lock_name)
      : table_(TableOfCurrentRoot(folder, file_name, lock_name)),
        lock_(table_ != nullptr ? &table_->mutex : nullptr) {
    if (table_ == nullptr || !lock_.held()) return;
    const int64_t size = table_->file.Size();
    if (size < 0) return;
    slots_.resize(static_cast<size_t>(size) / sizeof(Slot));
    const size_t bytes = slots_.size() * sizeof(Slot);
    ok_ = bytes == 0 || table_->file.ReadAt(0, slots_.data(), bytes) == static_cast<int64_t>(bytes);
  }
  SlotFile(const SlotFile&) = delete;
  SlotFile& operator=(const SlotFile&) = delete;

  // False when the table could not be opened, locked or read.
  bool ok() const { return ok_; }
  std::vector<Slot>& slots() { return slots_; }

  // Writes slots()[index] back into the file.
  bool Store(size_t index) {
    return ok_ && index < slots_.size() &&
           table_->file.WriteAt(index * sizeof(Slot), &slots_[index], sizeof(Slot));
  }

 private:
  struct Table {
    explicit Table(const char* lock_name) : mutex(lock_name) {}
    platform::NamedMutex mutex;
    platform::File file;
  };

  // Held while this object lives; none when the table is missing.
  class Lock {
   public:
    explicit Lock(platform::NamedMutex* mutex)
        : mutex_(mutex), held_(mutex != nullptr && mutex->Lock()) {}
    ~Lock() {
      if (held_) mutex_->Unlock();
    }
    bool held() const { return held_; }

   private:
    platform::NamedMutex* mutex_;
    bool held_;
  };

  // Tables stay open until the library is unloaded.
  static Table* TableOfCurrentRoot(const char* folder, const char* file_name,
                                   const char* lock_name) {
    static std::mutex mu;
    static std::map<std::string, std::unique_ptr<Table>> open_tables;
    auto* tables = &open_tables;
    const std::string dir = platform::JoinPath(platform::SystemRoot(), folder);
    const std::string path = platform::JoinPath(dir, file_name);
    std::lock_guard<std::mutex> guard(mu);
    auto& table = (*tables)[path];
    if (table == nullptr) {
      auto opened = std::make_unique<Table>(lock_name);
      platform::CreateDirectories(dir);
      if (!opened->mutex.valid() || !opened->file.Open(path, platform::File::Mode::kOpenAlways)) {
        tables->erase(path);
        return nullptr;
      }
      table = std::move(opened);
    }
    return table.get();
  }

  Table* table_;
  Lock lock_;
  std::vector<Slot> slots_;
  bool ok_ = false;
};

}  // namespace ostrel::standins

#endif  // OSTREL_STANDINS_COMMON_SLOT_FILE_H_
