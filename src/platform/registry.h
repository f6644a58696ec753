// Registry keys. On Linux each key is one REGEDIT4 text file under
// <system root>/registry/<HKLM|HKCU>/<key path>.reg; writes are atomic and
// serialised by a lock, and every read looks at the file afresh.
#ifndef OSTREL_PLATFORM_REGISTRY_H_
#define OSTREL_PLATFORM_REGISTRY_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::platform {

enum class RegistryHive { kLocalMachine, kCurrentUser };

// The product key, HKEY_LOCAL_MACHINE "SOFTWARE\QelCorp\Kavenor".
inline constexpr const char* kProductKey = "SOFTWARE\\QelCorp\\Kavenor";

class RegistryKey {
 public:
  // Opens an existing key; false when it does not exist. `path` uses
  // backslashes, as on Windows ("SOFTWARE\\QelCorp\\Kavenor").
  bool Open(RegistryHive hive, std::string_view path);
  // Opens the key, creating it when missing.
  bool Create(RegistryHive hive, std::string_view path);
  bool is_open() const { return !file_.empty(); }

  // REG_SZ values, as GBK bytes. False when missing or of another type.
  bool GetString(std::string_view name, std::string* value) const;
  bool SetString(std::string_view name, std::string_view value);
  // REG_DWORD values. False when missing or of another type.
  bool GetDword(std::string_view name, uint32_t* value) const;
  bool SetDword(std::string_view name, uint32_t value);

  // The file that holds this key (for tests and tools).
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Where a key's file lies, whether or not it exists.
std::string RegistryKeyFile(RegistryHive hive, std::string_view path);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_REGISTRY_H_
