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

namespace ostrel::platform {

namespace {

using Clock = std::chrono::steady_clock;

int OpenLockFile(const std::string& name) {
  std::string path = NamedObjectPath("locks", name, ".lock");
  return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

// flock has no time-out, so a bounded wait polls, backing off to a few
// milliseconds between tries.
bool LockFile(int fd, std::optional<Clock::time_point> deadline) {
  auto pause = std::chrono::microseconds(100);
  for (;;) {
    if (flock(fd, deadline ? LOCK_EX | LOCK_NB : LOCK_EX) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || !deadline) return false;
    Clock::time_point now = Clock::now();
    if (now >= *deadline) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, *deadline - now));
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
    : name_(name), handle_(OpenLockFile(name)), owner_(std::make_unique<Owner>()) {}

NamedMutex::~NamedMutex() {
  if (handle_ != -1) close(static_cast<int>(handle_));  // releases the lock
}

bool NamedMutex::Lock() { return LockFor(-1); }

bool NamedMutex::TryLock() { return LockFor(0); }

bool NamedMutex::LockFor(int64_t ms) {
  if (!valid()) return false;
  std::optional<Clock::time_point> deadline;
  if (ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(ms);
  const std::thread::id me = std::this_thread::get_id();

  std::unique_lock<std::mutex> lock(owner_->mu);
  if (owner_->thread == me) {
    ++owner_->depth;
    return true;
  }
  while (owner_->thread != std::thread::id()) {
    if (!deadline) {
      owner_->released.wait(lock);
    } else if (owner_->released.wait_until(lock, *deadline) == std::cv_status::timeout &&
               owner_->thread != std::thread::id()) {
      return false;
    }
  }
  owner_->thread = me;
  lock.unlock();
  bool locked = LockFile(static_cast<int>(handle_), deadline);
  lock.lock();
  if (!locked) {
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
  if (owner_->thread != std::this_thread::get_id() || owner_->depth == 0) return;
  if (--owner_->depth > 0) return;
  flock(static_cast<int>(handle_), LOCK_UN);
  owner_->thread = std::thread::id();
  owner_->released.notify_one();
}

ProcessMarker::ProcessMarker(const std::string& name) {
  int fd = OpenLockFile(name);
  if (fd < 0) return;
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    handle_ = fd;
    return;
  }
  already_exists_ = errno == EWOULDBLOCK;
  close(fd);
}

ProcessMarker::~ProcessMarker() {
  if (handle_ != -1) close(static_cast<int>(handle_));
}

}  // namespace ostrel::platform
