#include "idlog/log_names.h"

#include <cstring>

#include "idlog/log_paths.h"
#include "ostrel/id_log.h"
#include "text/idlog_texts.h"

namespace ostrel::idlog {
namespace {

// A server's IP text becomes a directory name; it must stay one level.
bool SafeServerText(const char* ip) { return *ip != '\0' && std::strpbrk(ip, "/\\") == nullptr; }

// How a kind of daily log is named: its format, and the server the name
// takes, if any. No format when a server log lacks its server.
struct DailyLog {
  const char* format = nullptr;
  const char* server_ip = nullptr;
};

DailyLog DailyLogOf(int kind, const char* server_ip, int server_port) {
  if (kind == kPlainDailyLog) return {text::kDailyLogName, nullptr};
  if (server_ip == nullptr || server_port == 0 || !SafeServerText(server_ip)) return {};
  return {text::kServerLogName, server_ip};
}

}  // namespace

int DailyLogName(char* buffer, unsigned int buffer_size, int day_offset, int kind,
                 const char* server_ip, int server_port) {
  try {
    const DailyLog log = DailyLogOf(kind, server_ip, server_port);
    if (log.format == nullptr) return 0;
    return FormatDailyName(buffer, buffer_size, day_offset, log.format, log.server_ip, server_port);
  } catch (...) {
    return 0;
  }
}

int RecentLogNames(char (&yesterday)[kLogNameSize], char (&today)[kLogNameSize], int kind,
                   const char* server_ip, int server_port) {
  yesterday[0] = today[0] = '\0';
  try {
    const DailyLog log = DailyLogOf(kind, server_ip, server_port);
    if (log.format == nullptr) return 0;
    const DailyName names[] = {{-1, yesterday, kLogNameSize}, {0, today, kLogNameSize}};
    FormatDailyNames(names, log.format, log.server_ip, server_port);
    return yesterday[0] != '\0' || today[0] != '\0' ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int BcLogName(char* buffer, unsigned int buffer_size, int day_offset) {
  try {
    return FormatDailyName(buffer, buffer_size, day_offset, text::kBcLogName);
  } catch (...) {
    return 0;
  }
}

}  // namespace ostrel::idlog
