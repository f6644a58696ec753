// Named kernel objects shared by every process of one system root. Each is a
// lock file <system root>/run/locks/<name>.lock held with flock: the kernel
// frees it when its holder dies, and since locks belong to the open file, two
// objects in one process (two threads) exclude each other too.
#ifndef OSTREL_PLATFORM_NAMED_MUTEX_H_
#define OSTREL_PLATFORM_NAMED_MUTEX_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/unique_fd.h"

namespace ostrel::platform {

class NamedMutex {
 public:
  // Opens or creates the named mutex, not owned. Never fails loudly: an
  // object that could not open its file is !valid() and Lock() returns false.
  explicit NamedMutex(const std::string& name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool valid() const { return fd_.valid(); }
  const std::string& name() const { return name_; }

  // As with a Windows mutex, the owning thread may lock again and must then
  // unlock as often; other threads using the same object wait for it.
  // Waits without time-out.
  bool Lock();
  // Waits at most `ms` milliseconds (without limit when negative); false on
  // time-out.
  bool LockFor(int64_t ms);
  bool TryLock();
  void Unlock();

 private:
  struct Owner;

  std::string name_;
  UniqueFd fd_;
  std::unique_ptr<Owner> owner_;
};

// Holds a NamedMutex locked for as long as it lives.
class NamedMutexLock {
 public:
  explicit NamedMutexLock(NamedMutex* mutex) : mutex_(mutex), held_(mutex->Lock()) {}
  ~NamedMutexLock() {
    if (held_) mutex_->Unlock();
  }
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;
  bool held() const { return held_; }

 private:
  NamedMutex* mutex_;
  bool held_;
};

// A first-in-system marker (a mutex created with initial ownership, tested
// for ERROR_ALREADY_EXISTS). The first live holder keeps it until it is
// destroyed or its process ends; later ones see already_exists().
class ProcessMarker {
 public:
  explicit ProcessMarker(const std::string& name);
  ~ProcessMarker();
  ProcessMarker(const ProcessMarker&) = delete;
  ProcessMarker& operator=(const ProcessMarker&) = delete;

  // True when another live holder (another process, or another marker object
  // of this process) has it.
  bool already_exists() const { return already_exists_; }
  bool held() const { return fd_.valid() && !already_exists_; }

 private:
  UniqueFd fd_;
  bool already_exists_ = false;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_NAMED_MUTEX_H_
