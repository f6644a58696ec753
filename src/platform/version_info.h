// The version information of a file of the product (GetFileVersionInfo and
// VerQueryValue on Windows; on Linux the version resource read from the PE
// file itself).
#ifndef OSTREL_PLATFORM_VERSION_INFO_H_
#define OSTREL_PLATFORM_VERSION_INFO_H_

#include <string>

namespace ostrel::platform {

// Texts are GBK, as the ANSI version API gives them.
struct FileVersionInfo {
  std::string version;  // fixed file version, "%d.%d.%d.%d"
  std::string product_name;
  std::string private_build;
};

// False when the file cannot be read, has no version resource, or the
// resource has no translation table.
bool GetFileVersion(const std::string& path, FileVersionInfo* info);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_VERSION_INFO_H_
