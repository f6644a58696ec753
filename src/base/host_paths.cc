/*
 * Finds the host's and the product's directories, creates the folders leading to a file, and reads
 * the product key's "dwKavenorType", writing the default back when it is not 1 or 2.
 */
#include "base/host_paths.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "platform/env.h"
#include "platform/registry.h"

namespace ostrel {

namespace {

constexpr char kExePathValue[] = "ExePath";
constexpr char kKavenorTypeValue[] = "dwKavenorType";
// The registry read of "ExePath" offers this many bytes, terminator included.
constexpr size_t kExePathDataSize = 1024;

}  // namespace

void GetHostDirectory(char* out) { CopyBounded(platform::HostDirectory(), out, kMaxPath); }

void CreateDirectoryLevels(const char* file_path) {
  if (file_path == nullptr) return;
  std::string path = file_path;
  // Each '/' ends one level, so "/a/b/c.txt" makes "/a" then "/a/b"; the name after the last slash
  // is never created.
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (slash == 0) continue;  // the root itself
    std::string dir = path.substr(0, slash);
    if (!platform::PathExists(dir)) platform::CreateDirectory(dir);
  }
}

int GetExePath(char* out, size_t size) {
  if (out == nullptr) return 0;
  std::memset(out, 0, size);
  std::string dir;
  platform::RegistryKey key;
  // A missing key or value leaves `dir` empty, as does an overlong value; each case falls back to
  // the host directory.
  if (key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey) &&
      key.GetString(kExePathValue, &dir) && dir.size() >= kExePathDataSize) {
    dir.clear();  // more than the read offers: as if unreadable
  }
  if (dir.empty()) dir = platform::HostDirectory();
  CopyBounded(dir, out, size);
  return 1;
}

int GetKavenorType(int default_type) {
  platform::RegistryKey key;
  if (!key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey)) {
    if (key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey)) {
      key.SetDword(kKavenorTypeValue, static_cast<uint32_t>(default_type));
    }
    // The default is returned even when the key could not be created.
    return default_type;
  }
  uint32_t stored = 0;
  if (!key.GetDword(kKavenorTypeValue, &stored)) stored = 0;
  // A missing value reads as 0, so it too gets the default written back.
  if (stored == 1 || stored == 2) return static_cast<int>(stored);
  key.SetDword(kKavenorTypeValue, static_cast<uint32_t>(default_type));
  return default_type;
}

}  // namespace ostrel
