// Profile (INI) files with the semantics of the Windows profile functions:
// case-insensitive sections and keys, CRLF or LF lines, a missing file or key
// gives the default, an integer is the leading decimal number of the value.
#ifndef OSTREL_PLATFORM_PROFILE_H_
#define OSTREL_PLATFORM_PROFILE_H_

#include <string>
#include <string_view>

namespace ostrel::platform {

std::string GetProfileString(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view default_value);

// GetPrivateProfileInt: optional sign, leading decimal digits; a value with no
// leading digits reads as 0; a missing key gives the default.
int GetProfileInt(const std::string& file, std::string_view section, std::string_view key,
                  int default_value);

// Sets one value, creating the file, section or key as needed. The file is
// rewritten atomically under a lock; other lines are kept as they were.
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_PROFILE_H_
