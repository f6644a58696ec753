#include "platform/wait_interrupt_posix.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/wait_interrupt.h"

namespace ostrel::platform {

namespace {

// Made when the module loads, so that a signal handler never has to make it.
const int g_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "raised from signal handlers");

}  // namespace

namespace internal {
int WaitInterruptFd() { return g_fd; }
}  // namespace internal

void InterruptAllWaits() {
  const int saved = errno;
  g_raised.store(true);
  // The counter stays above zero, so the fd stays readable for every poll
  // until it is cleared.
  if (g_fd >= 0) {
    uint64_t one = 1;
    ssize_t ignored = write(g_fd, &one, sizeof one);
    (void)ignored;
  }
  errno = saved;
}

void ClearWaitInterrupt() {
  g_raised.store(false);
  if (g_fd >= 0) {
    uint64_t count = 0;
    ssize_t ignored = read(g_fd, &count, sizeof count);
    (void)ignored;
  }
}

bool WaitsInterrupted() { return g_raised.load(); }

}  // namespace ostrel::platform
