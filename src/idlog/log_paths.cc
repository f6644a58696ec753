#include "idlog/log_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "base/no_destructor.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "text/idlog_texts.h"

namespace ostrel {
namespace {

// The registry value is read into 261 bytes, terminator included.
constexpr size_t kMaxLogPathValue = 260;
constexpr size_t kMaxPath = 4096;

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

// A text kept in fixed storage, so that the caches below own nothing that
// an unload would leave behind. False when it doesn't fit (then empty).
bool Keep(const std::string& text, char (*kept)[kMaxPath]) {
  if (text.size() >= sizeof *kept) {
    (*kept)[0] = '\0';
    return false;
  }
  std::memcpy(*kept, text.c_str(), text.size() + 1);
  return true;
}

// A name formed earlier, with what it was formed from.
struct FormedName {
  const char* format = nullptr;  // null: none
  char server_ip[32];
  int server_port;
  int year, month, day;
  char name[kMaxPath];
};

// The log directory found for one site (system root and host directory),
// and the last few names formed in it: readers form the same two names at
// every read.
struct DirectoryCache {
  std::mutex mu;
  char root[kMaxPath] = "";
  char host[kMaxPath] = "";
  char dir[kMaxPath] = "";  // empty: none found yet
  FormedName formed[4];
  size_t next = 0;  // the slot to fill next
};

DirectoryCache* Cache() {
  static NoDestructor<DirectoryCache> cache;
  return cache.get();
}

int Format(char* buffer, unsigned int buffer_size, const char* format, const char* dir,
           const char* server_ip, int server_port, const platform::LocalTime& day) {
  int n;
  if (server_ip != nullptr) {
    n = std::snprintf(buffer, buffer_size, format, dir, server_ip, server_port, day.year, day.month,
                      day.day);
  } else {
    n = std::snprintf(buffer, buffer_size, format, dir, day.year, day.month, day.day);
  }
  // A cut name would be another file.
  if (n < 0 || static_cast<unsigned int>(n) >= buffer_size) {
    buffer[0] = '\0';
    return 0;
  }
  return 1;
}

bool SameSource(const FormedName& formed, const char* format, const char* server_ip,
                int server_port, const platform::LocalTime& day) {
  return formed.format == format && formed.year == day.year && formed.month == day.month &&
         formed.day == day.day &&
         (server_ip == nullptr
              ? formed.server_ip[0] == '\0'
              : formed.server_port == server_port && std::strcmp(formed.server_ip, server_ip) == 0);
}

int CopyName(const char* name, char* buffer, unsigned int buffer_size) {
  const size_t size = std::strlen(name) + 1;
  if (size > buffer_size) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, name, size);
  return 1;
}

// The name of `format` in the cached directory, copied from an earlier one
// or formed afresh. Called with the cache held.
int FormatInCache(DirectoryCache* cache, char* buffer, unsigned int buffer_size, const char* format,
                  const char* server_ip, int server_port, const platform::LocalTime& day) {
  for (const FormedName& formed : cache->formed) {
    if (SameSource(formed, format, server_ip, server_port, day)) {
      return CopyName(formed.name, buffer, buffer_size);
    }
  }
  FormedName& slot = cache->formed[cache->next];
  slot.format = nullptr;
  if ((server_ip != nullptr && std::strlen(server_ip) >= sizeof slot.server_ip) ||
      Format(slot.name, sizeof slot.name, format, cache->dir, server_ip, server_port, day) != 1) {
    return Format(buffer, buffer_size, format, cache->dir, server_ip, server_port, day);
  }
  slot.format = format;
  std::strcpy(slot.server_ip, server_ip != nullptr ? server_ip : "");
  slot.server_port = server_port;
  slot.year = day.year;
  slot.month = day.month;
  slot.day = day.day;
  cache->next = (cache->next + 1) % std::size(cache->formed);
  return CopyName(slot.name, buffer, buffer_size);
}

}  // namespace

int FormatDailyNames(std::span<const DailyName> names, const char* format, const char* server_ip,
                     int server_port) {
  for (const DailyName& name : names) {
    if (name.buffer == nullptr || name.buffer_size == 0) return 0;
    name.buffer[0] = '\0';
  }
  const int64_t now = platform::NowSeconds();
  const std::string root = platform::SystemRoot();
  const std::string host = platform::HostDirectory();
  DirectoryCache& cache = *Cache();
  std::lock_guard<std::mutex> lock(cache.mu);
  std::string found;
  const char* uncached = nullptr;
  if (cache.dir[0] == '\0' || root != cache.root || host != cache.host) {
    if (!FindLogDirectory(&found)) return 0;
    for (FormedName& formed : cache.formed) formed.format = nullptr;
    // A site too long to keep is looked up again next time.
    if (!Keep(root, &cache.root) || !Keep(host, &cache.host) || !Keep(found, &cache.dir)) {
      cache.dir[0] = '\0';
      uncached = found.c_str();
    }
  }
  int all = 1;
  for (const DailyName& name : names) {
    const platform::LocalTime day = platform::ToLocalTime(now + int64_t{name.day_offset} * 86400);
    all &= uncached == nullptr ? FormatInCache(&cache, name.buffer, name.buffer_size, format,
                                               server_ip, server_port, day)
                               : Format(name.buffer, name.buffer_size, format, uncached, server_ip,
                                        server_port, day);
  }
  return all;
}

int FormatDailyName(char* buffer, unsigned int buffer_size, int day_offset, const char* format,
                    const char* server_ip, int server_port) {
  const DailyName name{day_offset, buffer, buffer_size};
  return FormatDailyNames({&name, 1}, format, server_ip, server_port);
}

std::string QelIniPath() { return platform::JoinPath(platform::SystemRoot(), text::kQelIni); }

long LogLastTime() {
  const std::string value = platform::GetProfileString(QelIniPath(), text::kLogLastTimeSection,
                                                       text::kLogLastTimeKey, "");
  return std::strtol(value.c_str(), nullptr, 10);
}

bool SetLogLastTime(long seconds) {
  return platform::WriteProfileString(QelIniPath(), text::kLogLastTimeSection,
                                      text::kLogLastTimeKey, std::to_string(seconds));
}

void NoteLogLastTime(int64_t seconds) {
  // Rewriting the file costs more than the append itself, and within one
  // second the value would not change.
  struct Noted {
    std::mutex mu;
    char path[kMaxPath] = "";
    int64_t seconds = -1;
  };
  static NoDestructor<Noted> noted;
  const std::string path = QelIniPath();
  std::lock_guard<std::mutex> lock(noted.get()->mu);
  if (seconds == noted.get()->seconds && path == noted.get()->path) return;
  if (SetLogLastTime(static_cast<long>(seconds)) && Keep(path, &noted.get()->path)) {
    noted.get()->seconds = seconds;
  }
}

}  // namespace ostrel
