#include "idlog/log_paths.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "ostrel/id_log.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/registry.h"
#include "text/idlog_texts.h"

namespace ostrel {
namespace {

// The registry value is read into 261 bytes, terminator included.
constexpr size_t kMaxLogPathValue = 260;

// A configured directory is used only when it is absolute (a relative one
// would follow the working directory) and exists or can be made.
bool UsableDirectory(const std::string& dir) {
  return !dir.empty() && dir.size() <= kMaxLogPathValue &&
         std::filesystem::path(dir).is_absolute() && platform::CreateDirectories(dir);
}

bool FindLogDirectory(std::string* dir) {
  platform::RegistryKey key;
  if (!key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey)) {
    key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey);
  }
  std::string configured;
  if (key.is_open() && key.GetString(text::kIdLogPathValue, &configured) &&
      UsableDirectory(configured)) {
    *dir = configured;
    return true;
  }
  const std::string fallback =
      platform::JoinPath(platform::HostDirectory(), text::kIdLogDefaultDir);
  if (key.is_open()) key.SetString(text::kIdLogPathValue, fallback);
  if (!platform::CreateDirectories(fallback)) return false;
  *dir = fallback;
  return true;
}

}  // namespace

bool LogDirectory(std::string* dir) {
  static std::mutex mu;
  static std::string cached_for;  // system root and host directory of the cached value
  static std::string cached;
  const std::string site = platform::SystemRoot() + '\n' + platform::HostDirectory();
  std::lock_guard<std::mutex> lock(mu);
  if (cached.empty() || cached_for != site) {
    std::string found;
    if (!FindLogDirectory(&found)) return false;
    cached = found;
    cached_for = site;
  }
  *dir = cached;
  return true;
}

int FormatDailyName(char* buffer, unsigned int buffer_size, int day_offset, const char* format,
                    const char* server_ip, int server_port) {
  std::string dir;
  if (buffer == nullptr || buffer_size == 0 || !LogDirectory(&dir)) return 0;
  const platform::LocalTime day =
      platform::ToLocalTime(platform::NowSeconds() + int64_t{day_offset} * 86400);
  int n;
  if (server_ip != nullptr) {
    n = std::snprintf(buffer, buffer_size, format, dir.c_str(), server_ip, server_port, day.year,
                      day.month, day.day);
  } else {
    n = std::snprintf(buffer, buffer_size, format, dir.c_str(), day.year, day.month, day.day);
  }
  // A cut name would be another file.
  if (n < 0 || static_cast<unsigned int>(n) >= buffer_size) {
    buffer[0] = '\0';
    return 0;
  }
  return 1;
}

std::string QelIniPath() { return platform::JoinPath(platform::SystemRoot(), text::kQelIni); }

void NoteLogLastTime(int64_t seconds) {
  // Rewriting the file costs more than the append itself, and within one
  // second the value would not change.
  static std::mutex mu;
  static std::string last_path;
  static int64_t last_seconds = -1;
  const std::string path = QelIniPath();
  std::lock_guard<std::mutex> lock(mu);
  if (seconds == last_seconds && path == last_path) return;
  if (CQelKavenorIDLog::_SetLogLastTime(static_cast<long>(seconds)) == 1) {
    last_seconds = seconds;
    last_path = path;
  }
}

}  // namespace ostrel
