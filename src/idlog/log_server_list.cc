/*
 * Reads the log-server list from a profile file in the executable's directory into fixed-size
 * entries, and hands out one entry's IP text and port by index. GetServer only sees what the last
 * Load kept.
 */
#include "idlog/log_server_list.h"

#include <cstdio>
#include <cstring>

#include "base/host_paths.h"
#include "base/trace.h"
#include "platform/env.h"
#include "platform/profile.h"
#include "text/idlog_texts.h"

namespace ostrel {
namespace {

constexpr int kDefaultPort = 5000;

}  // namespace

CLogServerList::CLogServerList() {
  char dir[1024];
  GetExePath(dir, sizeof dir);
  path_ = platform::JoinPath(dir, text::kServerListFile);
}

int CLogServerList::Load() {
  // Cleared first, so a file that is gone or has no count leaves no servers from an earlier load.
  entries_.clear();
  const platform::ProfileFile file(path_);
  int count = file.GetInt(text::kServerListSection, text::kServerListCount, 0);
  if (count <= 0) return 0;
  if (count > kMaxServers) {
    QelTrace(text::kTraceServerListCapped, path_.c_str(), count, kMaxServers);
    count = kMaxServers;
  }
  for (int i = 0; i < count; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, text::kServerSection, i);
    const std::string ip = file.GetString(section, text::kServerIp, "");
    if (ip.empty()) continue;
    LOGSERVER_ENTRY entry = {};
    // The entry is zeroed and at most 15 characters are copied, so a longer IP is cut short but
    // still terminated.
    ip.copy(entry.ip, sizeof entry.ip - 1);
    // A port outside 16 bits wraps, e.g. 70000 becomes 4464.
    entry.port = static_cast<uint16_t>(file.GetInt(section, text::kServerPort, kDefaultPort));
    entries_.push_back(entry);
  }
  return static_cast<int>(entries_.size());
}

int CLogServerList::GetServer(int index, char* buffer, unsigned int buffer_size,
                              uint16_t* port) const {
  if (buffer == nullptr || index < 0 || static_cast<size_t>(index) >= entries_.size()) return 0;
  const LOGSERVER_ENTRY& entry = entries_[index];
  const size_t length = std::strlen(entry.ip);
  if (buffer_size < length + 1) return 0;
  std::memset(buffer, 0, buffer_size);
  std::memcpy(buffer, entry.ip, length);
  if (port != nullptr) *port = entry.port;
  return 1;
}

}  // namespace ostrel
