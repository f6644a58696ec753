// The machine report: the body of the centre request that tells the cafe's
// machine counts and the build numbers of the product's files.
#ifndef OSTREL_REPORT_MACHINE_REPORT_H_
#define OSTREL_REPORT_MACHINE_REPORT_H_

#include <cstddef>
#include <cstdint>

namespace ostrel {

// Identifies this software to the centre, the same in every report: ten
// decimal digits.
inline constexpr char kProductCode[] = "3100100029";
static_assert(sizeof(kProductCode) == 11);
// The build number of this library.
inline constexpr int32_t kLibraryBuild = 29;

#pragma pack(push, 1)
struct MACHINE_REPORT {
  char bar_id[11];  // at most 10 characters and a terminator
  int32_t machines;
  int32_t online_clients;
  int32_t online_machines;
  char product_code[31];
  int32_t library_build;
  int32_t card_interface_build;  // private build of the last card-interface file read
  int32_t pellion_build;
  int32_t zero;
  uint8_t norvex_read;   // 1 when "norvex.dll" gave its version data
  uint8_t gathered;      // 1: the version data was gathered
  int32_t report_value;  // the version configuration's machine-report value
};
#pragma pack(pop)
static_assert(sizeof(MACHINE_REPORT) == 76);
static_assert(offsetof(MACHINE_REPORT, machines) == 11);
static_assert(offsetof(MACHINE_REPORT, online_clients) == 15);
static_assert(offsetof(MACHINE_REPORT, online_machines) == 19);
static_assert(offsetof(MACHINE_REPORT, product_code) == 23);
static_assert(offsetof(MACHINE_REPORT, library_build) == 54);
static_assert(offsetof(MACHINE_REPORT, card_interface_build) == 58);
static_assert(offsetof(MACHINE_REPORT, pellion_build) == 62);
static_assert(offsetof(MACHINE_REPORT, zero) == 66);
static_assert(offsetof(MACHINE_REPORT, norvex_read) == 70);
static_assert(offsetof(MACHINE_REPORT, gathered) == 71);
static_assert(offsetof(MACHINE_REPORT, report_value) == 72);

}  // namespace ostrel

#endif  // OSTREL_REPORT_MACHINE_REPORT_H_
