// Runs an operation once for every k, the k-th file (or lock) operation
// failing, until an attempt makes fewer than k operations: nothing was
// injected any more, and every point of failure has been seen.
#ifndef OSTREL_TESTS_FAULTS_FAULT_SWEEP_H_
#define OSTREL_TESTS_FAULTS_FAULT_SWEEP_H_

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/fault_injection.h"

namespace ostrel::testing {

struct FaultCase {
  platform::FaultKind kind;
  int error;
  const char* name;
};

// The faults every sweep injects.
inline constexpr FaultCase kFaultCases[] = {
    {platform::FaultKind::kFile, EIO, "file EIO"},
    {platform::FaultKind::kFile, ENOSPC, "file ENOSPC"},
    {platform::FaultKind::kFile, EINTR, "file EINTR"},
    {platform::FaultKind::kLock, EIO, "lock EIO"},
    {platform::FaultKind::kLock, EINTR, "lock EINTR"},
};

// Operations the attempt under way made before it disarmed the seam.
inline int64_t g_counted_before_disarm = -1;

// Disarms the seam after the operation under test, keeping its count.
inline void Disarm(const FaultCase& fault) {
  g_counted_before_disarm = platform::FaultOperationCount(fault.kind);
  platform::ResetFaults();
}

// `run_one(k)` sets up a fresh site, calls Arm(fault, k) just before the
// operation and Disarm(fault) just after it, then checks what it left. Returns how many k ran.
inline int SweepFaults(const FaultCase& fault, const std::function<void(int k)>& run_one,
                       int max_k = 400) {
  int k = 1;
  for (; k <= max_k; ++k) {
    SCOPED_TRACE(std::string(fault.name) + ", k=" + std::to_string(k));
    platform::ScopedFaultReset reset;
    g_counted_before_disarm = -1;
    run_one(k);
    if (::testing::Test::HasFatalFailure()) return k;
    const int64_t counted = g_counted_before_disarm >= 0
                                ? g_counted_before_disarm
                                : platform::FaultOperationCount(fault.kind);
    // Fewer operations than k: nothing failed; the sweep is complete.
    if (counted < k) break;
  }
  EXPECT_LE(k, max_k) << "the operation never ran out of " << fault.name << " points";
  std::printf("[ sweep    ] %s: %d k\n", fault.name, k);
  return k;
}

// Arms the fault for the k-th operation from now.
inline void Arm(const FaultCase& fault, int k) {
  platform::InjectFault(fault.kind, k, fault.error);
}

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_FAULTS_FAULT_SWEEP_H_
