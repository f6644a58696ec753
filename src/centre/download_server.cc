// The export that names the download server: from the version configuration,
// else the hardware-audit server of the address configuration, else this
// machine.
#include <cstring>
#include <string>

#include "centre/ipport_config.h"
#include "frame/library_state.h"
#include "ostrel/ostrel.h"
#include "platform/socket.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

// The text and its terminator, or nothing when they do not fit: a cut
// address would name another server.
int PutAddress(const std::string& text, char* buffer, unsigned size) {
  std::memset(buffer, 0, size);
  if (text.size() >= size) return 0;
  std::memcpy(buffer, text.data(), text.size());
  return 1;
}

std::string WithPort(std::string address, uint32_t port) {
  if (port != 0) address += ":" + std::to_string(static_cast<int32_t>(port));
  return address;
}

int DownloadServer(char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return 0;
  VersionConfig config;
  const VersionConfigRecord& r = config.record();
  if (r.download_server_ip != 0) {
    return PutAddress(WithPort(platform::FormatIpv4(r.download_server_ip), r.download_server_port),
                      buffer, size);
  }
  if (r.hardware_audit_mode != 0) {
    char ip[20] = {};
    if (!CIpPortConfig().GetAuditIp(ip, sizeof ip)) return 0;
    return PutAddress(ip, buffer, size);
  }
  uint32_t local = 0;
  if (!platform::LocalIpv4Address(&local)) return 0;
  return PutAddress(WithPort(platform::FormatIpv4(local), r.download_server_port), buffer, size);
}

}  // namespace
}  // namespace ostrel

extern "C" OSTREL_EXPORT int OSTREL_STDCALL GetZodDownloadServer(char* buffer,
                                                                 unsigned buffer_size) {
  try {
    if (ostrel::LibraryRefused()) return 0;
    return ostrel::DownloadServer(buffer, buffer_size);
  } catch (...) {
    return 0;
  }
}
