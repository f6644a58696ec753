/*
 * Builds NamedMutex and ProcessMarker on flock over one lock file per name. Since the lock belongs
 * to the open file, NamedMutex adds an in-process Owner record. A thread first claims Owner,
 * waiting on its condition variable while another thread has it, then takes the file lock without
 * holding Owner's mutex. Unlock releases the file lock, clears the claim and wakes one waiter.
 * ProcessMarker tries the lock once without waiting and keeps the descriptor for as long as it
 * lives.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/named_mutex.h"
#include "platform/named_object.h"
#include "platform/system_call.h"

namespace ostrel::platform {

namespace {

using Clock = std::chrono::steady_clock;

UniqueFd OpenLockFile(const std::string& name) {
  std::string path = NamedObjectPath("locks", name, ".lock");
  return UniqueFd(RetryOnEintr(
      FaultKind::kFile, [&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); }));
}

// flock has no time-out, so a bounded wait polls, backing off to a few
// milliseconds between tries.
bool LockFile(int fd, std::optional<Clock::time_point> deadline) {
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    // Without a deadline flock blocks; with one, each try is non-blocking.
    const int operation = deadline ? LOCK_EX | LOCK_NB : LOCK_EX;
    if (RetryOnEintr(FaultKind::kLock, [&] { return flock(fd, operation); }) == 0) return true;
    // Any other error, or a failed blocking call, ends the wait at once.
    if (errno != EWOULDBLOCK || !deadline) return false;
    Clock::time_point now = Clock::now();
    if (now >= *deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
    // Pauses run 100, 200, 400 µs and so on up to 2 ms, each cut short at the deadline.
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
  }
}

}  // namespace

// The file lock belongs to the open file, which every thread using this object
// shares; this tells those threads apart.
struct NamedMutex::Owner {
  std::mutex mu;
  std::condition_variable released;
  std::thread::id thread;  // the holder (or the thread waiting for the file lock)
  int depth = 0;
};

NamedMutex::NamedMutex(const std::string& name)
    : name_(name), fd_(OpenLockFile(name)), owner_(std::make_unique<Owner>()) {}

NamedMutex::~NamedMutex() = default;  // closing the file releases the lock

bool NamedMutex::Lock() { return LockFor(-1); }

bool NamedMutex::TryLock() { return LockFor(0); }

bool NamedMutex::LockFor(int64_t ms) {
  if (!valid()) return false;
  std::optional<Clock::time_point> deadline;
  if (ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(ms);
  const std::thread::id me = std::this_thread::get_id();

  std::unique_lock<std::mutex> lock(owner_->mu);
  // A thread that already holds the mutex only deepens the count, without touching the file lock.
  if (owner_->thread == me) {
    ++owner_->depth;
    return true;
  }
  while (owner_->thread != std::thread::id()) {
    if (!deadline) {
      owner_->released.wait(lock);
    } else if (owner_->released.wait_until(lock, *deadline) == std::cv_status::timeout &&
               owner_->thread != std::thread::id()) {
      // Reached only when the wait timed out and the claim is still taken; a claim freed at the
      // last moment loops round and is taken.
      return false;
    }
  }
  owner_->thread = me;
  // The claim keeps other threads of this process out, and releasing mu lets them wait on the
  // condition variable instead of blocking on mu during a long flock.
  lock.unlock();
  bool locked = LockFile(fd_.get(), deadline);
  lock.lock();
  if (!locked) {
    // On failure the claim is given back and one waiter woken, so no thread stays blocked on it.
    owner_->thread = std::thread::id();
    owner_->released.notify_one();
    return false;
  }
  owner_->depth = 1;
  return true;
}

void NamedMutex::Unlock() {
  if (!valid()) return;
  std::lock_guard<std::mutex> lock(owner_->mu);
  // Calls from a thread that doesn't hold the mutex, or unmatched calls, are ignored.
  if (owner_->thread != std::this_thread::get_id() || owner_->depth == 0) return;
  if (--owner_->depth > 0) return;
  flock(fd_.get(), LOCK_UN);
  owner_->thread = std::thread::id();
  owner_->released.notify_one();
}

ProcessMarker::ProcessMarker(const std::string& name) {
  UniqueFd fd = OpenLockFile(name);
  if (!fd.valid()) return;
  if (RetryOnEintr(FaultKind::kLock, [&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) == 0) {
    fd_ = std::move(fd);
    return;
  }
  // Other failures, such as an injected EIO, leave the marker neither held nor already_exists.
  already_exists_ = errno == EWOULDBLOCK;
}

ProcessMarker::~ProcessMarker() = default;  // closing the file releases the lock

}  // namespace ostrel::platform
