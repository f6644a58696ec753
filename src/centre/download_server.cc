/*
 * Chooses the download server in three steps. First comes a nonzero IP in the version
 * configuration, with its port. Next comes the audit IP of the address configuration, without a
 * port. Last comes this machine's IPv4 address, with the configured port. PutAddress writes each
 * result whole or not at all.
 */
#include "centre/download_server.h"

#include <cstring>
#include <string>

#include "centre/ipport_config.h"
#include "platform/socket.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

// The text and its terminator, or nothing when they do not fit: a cut
// address would name another server.
int PutAddress(const std::string& text, char* buffer, unsigned size) {
  std::memset(buffer, 0, size);
  // Example: a 15-character address needs size 16 to hold its terminator. Size 15 gives 0 and an
  // all-zero buffer.
  if (text.size() >= size) return 0;
  std::memcpy(buffer, text.data(), text.size());
  return 1;
}

std::string WithPort(std::string address, uint32_t port) {
  if (port != 0) address += ":" + std::to_string(static_cast<int32_t>(port));
  return address;
}

}  // namespace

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
    // No port is ever appended in this branch.
    return PutAddress(ip, buffer, size);
  }
  uint32_t local = 0;
  if (!platform::LocalIpv4Address(&local)) return 0;
  return PutAddress(WithPort(platform::FormatIpv4(local), r.download_server_port), buffer, size);
}

}  // namespace ostrel
