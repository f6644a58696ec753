#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/local_time.h"

namespace ostrel::platform {

namespace {

using Hook = std::function<void(std::string_view)>;

// While no syslog daemon listens (a container without /dev/log), glibc
// tries to connect anew at every message, and fails. Messages are handed to
// syslog only while a probe found a listener; the probe is repeated this
// often, so a daemon that comes or goes is noticed.
constexpr int64_t kSyslogProbeIntervalMs = 5000;

std::mutex state_mutex;
std::shared_ptr<const Hook> hook;          // guarded by state_mutex
bool syslog_listening = false;             // guarded by state_mutex
int64_t next_syslog_probe_ms = INT64_MIN;  // guarded by state_mutex

// Whether a connect to the syslog socket succeeds, tried as glibc tries it.
bool SyslogListening() {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, _PATH_LOG, sizeof(address.sun_path) - 1);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    int error = errno;
    close(fd);
    if (connected) return true;
    if (error != EPROTOTYPE) return false;
  }
  return false;
}

}  // namespace

void DebugOutput(std::string_view text) {
  std::shared_ptr<const Hook> current;
  bool to_syslog;
  {
    std::lock_guard<std::mutex> lock(state_mutex);
    current = hook;
    if (!current) {
      const int64_t now = MonotonicMilliseconds();
      if (now >= next_syslog_probe_ms) {
        syslog_listening = SyslogListening();
        next_syslog_probe_ms = now + kSyslogProbeIntervalMs;
      }
    }
    to_syslog = syslog_listening;
  }
  // Called outside the lock, so a hook may itself replace the hook.
  if (current) {
    (*current)(text);
    return;
  }
  if (!to_syslog) return;
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("ostrel", LOG_PID, LOG_USER); });
  // The text is data, never a format.
  syslog(LOG_DEBUG, "%.*s", static_cast<int>(text.size()), text.data());
}

void SetDebugOutputHook(std::function<void(std::string_view)> new_hook) {
  std::shared_ptr<const Hook> replacement;
  if (new_hook) replacement = std::make_shared<const Hook>(std::move(new_hook));
  std::lock_guard<std::mutex> lock(state_mutex);
  hook = std::move(replacement);
}

}  // namespace ostrel::platform
