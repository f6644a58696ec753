// Profile (INI) files: any file contents, looked up by any section and key,
// then one value written into it and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "fuzz_site.h"
#include "platform/profile.h"
#include "platform/text_file.h"

namespace {

// A value that the profile form can hold as given: one line, no blanks at
// its ends (they are trimmed on reading), no zero byte, no quotes around it
// (they are taken off on reading).
bool Representable(std::string_view value) {
  const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                      value.back() == value.front();
  return !quoted && value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
         ostrel::platform::TrimBlanks(value) == value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  return 0;
}

// Section, key and value separated by zero bytes, then the file's contents.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = ostrel::platform;
  std::string_view rest = ostrel::fuzz::AsText(data, size);
  const std::string_view section = ostrel::fuzz::TakeField(&rest);
  const std::string_view key = ostrel::fuzz::TakeField(&rest);
  const std::string_view value = ostrel::fuzz::TakeField(&rest);
  const std::string file = ostrel::fuzz::SiteHostDir() + "/fuzzed.ini";
  ostrel::fuzz::WriteInputFile(file, reinterpret_cast<const uint8_t*>(rest.data()), rest.size());

  platform::GetProfileString(file, section, key, "default");
  platform::GetProfileInt(file, section, key, -7);
  {
    platform::ProfileFile profile(file);
    profile.GetString(section, key, "");
    profile.GetInt(section, key, 0);
    profile.GetString("Server", "ip", "");
  }

  if (platform::WriteProfileString(file, section, key, value) && Representable(value) &&
      platform::GetProfileString(file, section, key, "<missing>") != value) {
    std::abort();  // a write that reported success did not store the value
  }
  return 0;
}
