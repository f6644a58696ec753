// How the platform layer makes a system call: through the fault seam, and
// again when a signal interrupted it. Internal to the platform layer.
#ifndef OSTREL_PLATFORM_SYSTEM_CALL_H_
#define OSTREL_PLATFORM_SYSTEM_CALL_H_

#include <atomic>
#include <cerrno>

#include "platform/fault_injection.h"

namespace ostrel::platform {

namespace fault_internal {
extern std::atomic<bool> g_active;
extern std::atomic<bool> g_no_unnamed_files;
// Counts the operation, runs the hook; the error to inject, or 0.
int NextOperation(FaultKind kind);
}  // namespace fault_internal

// The error a test armed for this operation, or 0 to run it.
inline int InjectedFault(FaultKind kind) {
  if (!fault_internal::g_active.load(std::memory_order_relaxed)) return 0;
  return fault_internal::NextOperation(kind);
}

// Runs `call` (a system call returning -1 and setting errno on failure)
// until a signal does not interrupt it. An injected error looks to the
// caller exactly like one of the system.
template <typename Call>
auto RetryOnEintr(FaultKind kind, Call call) -> decltype(call()) {
  for (;;) {
    decltype(call()) result;
    if (int injected = InjectedFault(kind); injected != 0) {
      errno = injected;
      result = -1;
    } else {
      result = call();
    }
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_SYSTEM_CALL_H_
