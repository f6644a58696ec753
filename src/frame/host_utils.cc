/*
 * Wraps the host directory, the product key's "ExePath" and "dwKavenorType" values and the
 * 19-character local time text into C-style calls that write into caller buffers. Registry reads
 * fall back to the host directory or to a default type. The time routines convert through the
 * platform's local-time functions.
 */
#include "frame/host_utils.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/registry.h"

namespace ostrel {

namespace {

constexpr char kExePathValue[] = "ExePath";
constexpr char kKavenorTypeValue[] = "dwKavenorType";
// The registry read of "ExePath" offers this many bytes, terminator included.
constexpr size_t kExePathDataSize = 1024;

// Copies at most size - 1 bytes and terminates; nothing when size is 0.
void CopyBounded(const std::string& text, char* out, size_t size) {
  if (size == 0) return;
  // With size 4, "abcdef" becomes "abc" and its terminator.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Decimal digits at text[pos], at most `width` of them, stopping at the first
// non-digit.
int ReadNumber(const char* text, int pos, int width) {
  int value = 0;
  // With width 2, "7-" gives 7; a non-digit at pos gives 0.
  for (int i = pos; i < pos + width && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

void GetHostDirectory(char* out) { CopyBounded(platform::HostDirectory(), out, kMaxPath); }

void CreateDirectoryLevels(const char* file_path) {
  if (file_path == nullptr) return;
  std::string path = file_path;
  // For "/a/b/c.txt" the prefixes "/a" and "/a/b" are created, parents before children. Only '/'
  // separates components.
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (slash == 0) continue;  // the root itself
    std::string dir = path.substr(0, slash);
    if (!platform::PathExists(dir)) platform::CreateDirectory(dir);
  }
}

int GetExePath(char* out, size_t size) {
  if (out == nullptr) return 0;
  // The whole buffer is cleared first; with size 0 nothing is written and 1 is still returned.
  std::memset(out, 0, size);
  std::string dir;
  platform::RegistryKey key;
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
    return default_type;
  }
  uint32_t stored = 0;
  if (!key.GetDword(kKavenorTypeValue, &stored)) stored = 0;
  // A missing value reads as 0, so it and any value other than 1 or 2 are replaced by the default.
  if (stored == 1 || stored == 2) return static_cast<int>(stored);
  key.SetDword(kKavenorTypeValue, static_cast<uint32_t>(default_type));
  return default_type;
}

long ParseTimeText(const char* text, int length) {
  if (text == nullptr || length != 19) return 0;
  platform::LocalTime t;
  // Digits are read at fixed offsets and the separators between them are not checked. A field
  // holding a non-digit counts only the digits before it.
  t.year = ReadNumber(text, 0, 4);
  t.month = ReadNumber(text, 5, 2);
  t.day = ReadNumber(text, 8, 2);
  t.hour = ReadNumber(text, 11, 2);
  t.minute = ReadNumber(text, 14, 2);
  t.second = ReadNumber(text, 17, 2);
  // 1970 is accepted only from hour 8 on, the local text of second 0 at UTC+8. The day is checked
  // only against 31.
  bool year_ok = (t.year == 1970 && t.hour >= 8) || (t.year >= 1971 && t.year <= 2098);
  if (!year_ok || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    return 0;
  }
  int64_t seconds = 0;
  // East of UTC+8 the earliest accepted texts lie before 1970: no valid time.
  if (!platform::FromLocalTime(t, &seconds) || seconds < 0) return 0;
  return static_cast<long>(seconds);
}

void FormatTimeText(long seconds, char* out) {
  platform::LocalTime t = platform::ToLocalTime(seconds);
  std::snprintf(out, 20, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
}

}  // namespace ostrel
