#include "platform/wait_interrupt_posix.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/wait_interrupt.h"

namespace ostrel::platform {

namespace {

// Both constant-initialised: the library's start-up runs before the dynamic
// initialisers of its other files, and a signal handler may come first too.
constinit std::atomic<int> g_fd{-1};
constinit std::atomic<bool> g_raised{false};
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");

// Made on first use with plain system calls, which a signal handler may make.
int Fd() {
  int fd = g_fd.load();
  if (fd >= 0) return fd;
  int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (made < 0) return -1;
  if (g_fd.compare_exchange_strong(fd, made)) return made;
  close(made);  // another thread was first
  return fd;
}

}  // namespace

namespace internal {
int WaitInterruptFd() { return Fd(); }
}  // namespace internal

void InterruptAllWaits() {
  const int saved = errno;
  g_raised.store(true);
  // The counter stays above zero, so the fd stays readable for every poll
  // until it is cleared.
  if (const int fd = Fd(); fd >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(fd, &one, sizeof one);
    (void)ignored;
  }
  errno = saved;
}

void ClearWaitInterrupt() {
  g_raised.store(false);
  if (const int fd = g_fd.load(); fd >= 0) {
    uint64_t count = 0;
    ssize_t ignored = read(fd, &count, sizeof count);
    (void)ignored;
  }
}

bool WaitsInterrupted() { return g_raised.load(); }

}  // namespace ostrel::platform
