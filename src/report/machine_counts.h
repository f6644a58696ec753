// The cafe's machine counts, kept in the product key of the registry for the
// machine report.
#ifndef OSTREL_REPORT_MACHINE_COUNTS_H_
#define OSTREL_REPORT_MACHINE_COUNTS_H_

#include <cstdint>

namespace ostrel {

inline constexpr char kMachinesValue[] = "nMachines";
inline constexpr char kOnlineClientsValue[] = "nOnlineClients";
inline constexpr char kOnlineMachinesValue[] = "nOnlineMachines";

struct MachineCounts {
  int32_t machines = 0;
  int32_t online_clients = 0;
  int32_t online_machines = 0;
};

// Stores the three counts as numbers (REG_DWORD), creating the key when
// missing. False when a write failed.
bool WriteMachineCounts(const MachineCounts& counts);

// Reads them back. A value stored as a number is that number; one stored as
// text (as a host may write it) is its leading decimal number, 0 when there
// is none; a missing value, one of another type, or a missing key give 0.
MachineCounts ReadMachineCounts();

}  // namespace ostrel

#endif  // OSTREL_REPORT_MACHINE_COUNTS_H_
