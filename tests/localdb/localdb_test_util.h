// Small helpers shared by the database wrapper tests.
#ifndef OSTREL_TESTS_LOCALDB_LOCALDB_TEST_UTIL_H_
#define OSTREL_TESTS_LOCALDB_LOCALDB_TEST_UTIL_H_

#include <cstdint>
#include <string>

#include "base/fixed_text.h"
#include "platform/registry.h"
#include "versioncfg/version_config.h"

namespace ostrel::testing {

inline void SetFieldEncoding(uint32_t on) {
  VersionConfig config;
  config.mutable_record()->field_encoding = on;
}

inline bool SetDbPath(const std::string& dir) {
  platform::RegistryKey key;
  return key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey) &&
         key.SetString("DBPath", dir);
}

// A text slot as a string (up to its terminator, within the slot).
template <size_t N>
std::string Slot(const char (&slot)[N]) {
  return FixedText(slot, N);
}

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_LOCALDB_LOCALDB_TEST_UTIL_H_
