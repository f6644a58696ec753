#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "platform/process_id.h"

namespace ostrel::platform {
namespace {

// getpid is a system call; the id only changes in a forked child, which
// forgets it.
std::atomic<int64_t> cached_id{0};

void ForgetId() { cached_id.store(0, std::memory_order_relaxed); }

}  // namespace

int64_t CurrentProcessId() {
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetId) == 0;
  int64_t id = cached_id.load(std::memory_order_relaxed);
  if (id == 0 || !registered) {
    id = static_cast<int64_t>(getpid());
    cached_id.store(id, std::memory_order_relaxed);
  }
  return id;
}

}  // namespace ostrel::platform
