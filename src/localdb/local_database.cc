#include "localdb/local_database.h"

#include <cstdio>
#include <cstring>

#include "base/host_paths.h"
#include "localdb/lookup_index.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "text/localdb_texts.h"
#include "versioncfg/version_config.h"

namespace ostrel {

namespace {

// A value that does not fit the 260 bytes the registry read offers is no
// value.
std::string RegistryDirectory() {
  std::string dir;
  platform::RegistryKey key;
  if (!key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey) ||
      !key.GetString(text::kDbPathValue, &dir) || dir.size() >= kMaxPath) {
    return {};
  }
  return dir;
}

}  // namespace

bool FieldEncodingOn() {
  VersionConfig config;
  return config->field_encoding != 0;
}

std::string FormatText(const char* format, const char* arg1, const char* arg2) {
  if (arg1 == nullptr) arg1 = "";
  if (arg2 == nullptr) arg2 = "";
  // Queries and connection strings fit the stack; longer texts take a
  // second pass.
  char small[512];
  int n = std::snprintf(small, sizeof small, format, arg1, arg2);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, format, arg1, arg2);
  return out;
}

void CopyToSlot(const char* text, char* slot, size_t size) {
  if (size == 0) return;
  size_t length = std::strlen(text), n = 0;
  while (n < length) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    size_t step = (c >= 0x81 && c <= 0xFE && n + 1 < length) ? 2 : 1;
    if (n + step > size - 1) break;
    n += step;
  }
  std::memcpy(slot, text, n);
  slot[n] = '\0';
}

int LocalDatabase::OpenIn(const std::string& directory) {
  source_.emplace(FormatText(connection_format_, directory.c_str()));
  open_ = LookupIndex::Shared().Opens(*source_);
  return open_ ? 1 : 0;
}

int LocalDatabase::OpenDefault() {
  char dir[kMaxPath];
  GetHostDirectory(dir);
  return OpenIn(dir);
}

// With no directory the file name would stand at the root of the current
// drive, whose stand-in is the system root.
int LocalDatabase::OpenFromRegistry() {
  std::string dir = RegistryDirectory();
  return OpenIn(dir.empty() ? platform::SystemRoot() : dir);
}

int LocalDatabase::Close() {
  open_ = false;
  return 1;
}

bool LocalDatabase::Execute(const std::string& command_text, MdbRecordset* rows) {
  rows->Close();
  return open_ && LookupIndex::Shared().Execute(*source_, command_text, rows);
}

bool LocalDatabase::FindFirst(const char* query_format, const char* arg1, const char* arg2,
                              MdbRecordset* rows) {
  return Execute(FormatText(query_format, arg1, arg2), rows) && !rows->eof();
}

}  // namespace ostrel
