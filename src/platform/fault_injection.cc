/*
 * Keeps one process-wide record, guarded by a mutex, of the armed faults, the operation count of
 * each kind and an optional hook. The arming calls add to that record and raise an active flag.
 * NextOperation runs before each counted system call: it bumps that kind's count, finds any error
 * armed for that number, and calls the hook after the lock is dropped. ResetFaults clears the
 * flag, faults, hook and counts together.
 */
#include "platform/fault_injection.h"

#include <array>
#include <mutex>
#include <vector>

#include "platform/system_call.h"

namespace ostrel::platform {

namespace fault_internal {
std::atomic<bool> g_active{false};
std::atomic<bool> g_no_unnamed_files{false};
}  // namespace fault_internal

namespace {

struct Fault {
  FaultKind kind;
  int64_t number;  // the operation that fails
  int error;
};

struct Seam {
  std::mutex mu;
  // One counter per FaultKind, indexed by its enum value; three entries match its three kinds.
  std::array<int64_t, 3> counts{};
  std::vector<Fault> faults;
  FaultHook hook;
};

// Never destroyed: threads may still make calls while the process exits.
Seam& TheSeam() {
  static Seam* seam = new Seam;
  return *seam;
}

size_t Index(FaultKind kind) { return static_cast<size_t>(kind); }

}  // namespace

void InjectFault(FaultKind kind, int64_t k, int error) {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> lock(seam.mu);
  // The stored number is absolute: with 5 file operations counted so far, k = 2 arms operation 7,
  // so k = 1 always means the next one.
  seam.faults.push_back({kind, seam.counts[Index(kind)] + k, error});
  fault_internal::g_active.store(true, std::memory_order_relaxed);
}

void CountFaultOperations() {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> lock(seam.mu);
  fault_internal::g_active.store(true, std::memory_order_relaxed);
}

void SetFaultHook(FaultHook hook) {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> lock(seam.mu);
  seam.hook = std::move(hook);
  fault_internal::g_active.store(true, std::memory_order_relaxed);
}

int64_t FaultOperationCount(FaultKind kind) {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> lock(seam.mu);
  return seam.counts[Index(kind)];
}

void SimulateNoUnnamedFiles(bool on) {
  fault_internal::g_no_unnamed_files.store(on, std::memory_order_relaxed);
}

void ResetFaults() {
  Seam& seam = TheSeam();
  std::lock_guard<std::mutex> lock(seam.mu);
  fault_internal::g_active.store(false, std::memory_order_relaxed);
  seam.faults.clear();
  seam.hook = nullptr;
  seam.counts = {};
}

int fault_internal::NextOperation(FaultKind kind) {
  Seam& seam = TheSeam();
  FaultHook hook;
  int64_t number;
  int error = 0;
  {
    std::lock_guard<std::mutex> lock(seam.mu);
    // Checked again under the lock, so once ResetFaults has run nothing is counted, failed or
    // hooked.
    if (!g_active.load(std::memory_order_relaxed)) return 0;
    number = ++seam.counts[Index(kind)];
    for (const Fault& fault : seam.faults) {
      // No break: if two faults name the same operation, the one armed last sets the error.
      if (fault.kind == kind && fault.number == number) error = fault.error;
    }
    // The hook is copied under the lock, so a concurrent SetFaultHook can't destroy the function
    // while it runs.
    hook = seam.hook;
  }
  // Outside the lock: the hook may block, or make calls of its own.
  if (hook) hook(kind, number);
  return error;
}

}  // namespace ostrel::platform
