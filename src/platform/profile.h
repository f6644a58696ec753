// Profile (INI) files with the semantics of the Windows profile functions:
// case-insensitive sections and keys, CRLF or LF lines, a missing file or key
// gives the default, an integer is the leading decimal number of the value.
#ifndef OSTREL_PLATFORM_PROFILE_H_
#define OSTREL_PLATFORM_PROFILE_H_

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// One profile file read once, for several look-ups in a row: one read of
// the file instead of one per value, and all values from the same moment.
// A missing or unreadable file gives every default.
class ProfileFile {
 public:
  explicit ProfileFile(const std::string& file);
  ProfileFile(const ProfileFile&) = delete;
  ProfileFile& operator=(const ProfileFile&) = delete;

  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view default_value) const;
  // As GetProfileInt below.
  int GetInt(std::string_view section, std::string_view key, int default_value) const;

 private:
  std::string contents_;
  std::vector<std::string_view> lines_;  // views into contents_
};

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
