// A seam for tests that make the system fail: "the k-th file operation from
// now on fails with EIO", as a full disk, a dying disk or a signal would make
// it fail. Process-wide and thread-safe; while nothing is armed, an
// operation pays one relaxed atomic load for it.
//
// A file operation is each open, read, write, sync, truncate, link or rename
// of a file; a lock operation each flock; a socket operation each socket,
// connect, send, receive, accept or poll. An injected EINTR is retried like a
// real one, so it counts one operation and changes nothing else.
#ifndef OSTREL_PLATFORM_FAULT_INJECTION_H_
#define OSTREL_PLATFORM_FAULT_INJECTION_H_

#include <cstdint>
#include <functional>

namespace ostrel::platform {

enum class FaultKind { kFile, kLock, kSocket };

// The k-th (from 1) operation of `kind` from now on fails with the system
// error `error` (an errno value) instead of running. Starts counting.
void InjectFault(FaultKind kind, int64_t k, int error);

// Counts operations without failing any.
void CountFaultOperations();

// Called before every counted operation with its kind and number; it may
// block (a test stops a process there to kill it). Starts counting.
using FaultHook = std::function<void(FaultKind kind, int64_t number)>;
void SetFaultHook(FaultHook hook);

// Operations of `kind` since counting started.
int64_t FaultOperationCount(FaultKind kind);

// Disarms every fault, removes the hook, stops counting and zeroes the counts.
void ResetFaults();

// While set, writers take the path of a file system without unnamed
// temporary files (O_TMPFILE). Not undone by ResetFaults.
void SimulateNoUnnamedFiles(bool on);

// Resets the seam when it goes out of scope, so a failed test leaves
// nothing armed for the next.
class ScopedFaultReset {
 public:
  ScopedFaultReset() = default;
  ~ScopedFaultReset() { ResetFaults(); }
  ScopedFaultReset(const ScopedFaultReset&) = delete;
  ScopedFaultReset& operator=(const ScopedFaultReset&) = delete;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_FAULT_INJECTION_H_
