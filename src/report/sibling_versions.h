// The version data of the product's files beside the host program, for the
// machine report: gathered once per process and kept for its life, so a file
// replaced while the host runs keeps being reported with its old numbers.
#ifndef OSTREL_REPORT_SIBLING_VERSIONS_H_
#define OSTREL_REPORT_SIBLING_VERSIONS_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace ostrel {

// The product's own PE files, by their Windows names, in the order they are
// read.
inline constexpr const char* kSiblingFiles[] = {"qelkavenor.exe", "saltrin.dll", "norvex.dll",
                                                "ostrel.dll", "pellion.dll"};
inline constexpr size_t kSiblingCount = std::size(kSiblingFiles);

struct SiblingVersions {
  struct File {
    int32_t private_build = 0;  // PrivateBuild as a decimal number, 0 when none
    char version[10] = {};      // the fixed file version, cut to 9 characters
  };
  File files[kSiblingCount];
  // The private build of the last of saltrin.dll, norvex.dll and ostrel.dll
  // that gave its version data.
  int32_t card_interface_build = 0;
  uint8_t norvex_read = 0;  // 1 when that was norvex.dll, 0 saltrin.dll
  int32_t pellion_build = 0;
};

// Reads the files in `directory`; a file missing or without version data
// leaves its slot 0.
SiblingVersions GatherSiblingVersions(const std::string& directory);

// The files of the host directory, gathered by the first caller of the
// process.
const SiblingVersions& ProcessSiblingVersions();

}  // namespace ostrel

#endif  // OSTREL_REPORT_SIBLING_VERSIONS_H_
