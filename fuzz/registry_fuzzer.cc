// Registry key files: any contents of the product key's file, read by any
// value name, then a text and a number written into it and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "fuzz_site.h"
#include "platform/registry.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ostrel::fuzz::EnsureSite();
  return 0;
}

// Two value names and a text separated by zero bytes, then the key file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace platform = ostrel::platform;
  std::string_view rest = ostrel::fuzz::AsText(data, size);
  const std::string_view name = ostrel::fuzz::TakeField(&rest);
  const std::string_view number_name = ostrel::fuzz::TakeField(&rest);
  const std::string_view text = ostrel::fuzz::TakeField(&rest);
  const std::string file =
      platform::RegistryKeyFile(platform::RegistryHive::kLocalMachine, platform::kProductKey);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  ostrel::fuzz::WriteInputFile(file, reinterpret_cast<const uint8_t*>(rest.data()), rest.size());

  platform::RegistryKey key;
  if (!key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey)) std::abort();
  std::string got;
  uint32_t number = 0;
  key.GetString(name, &got);
  key.GetDword(name, &number);
  key.GetString("IdLogPath", &got);

  // Value names are case-insensitive: two that match would be one value.
  if (name.empty() || number_name.empty() || platform::EqualsIgnoreCase(name, number_name)) {
    return 0;
  }
  const bool stored = key.SetString(name, text);
  if (stored && (!key.GetString(name, &got) || got != text)) std::abort();
  if (key.SetDword(number_name, 0x1234abcd) &&
      (!key.GetDword(number_name, &number) || number != 0x1234abcd)) {
    std::abort();
  }
  // The text survives the second write.
  if (stored && (!key.GetString(name, &got) || got != text)) std::abort();
  return 0;
}
