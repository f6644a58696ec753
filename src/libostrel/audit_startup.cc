/*
 * Settles the hardware-audit server's address at start-up. It takes a fixed address from the
 * version configuration, else the stored address configuration, else one the operator enters.
 * SettleAuditServer makes that address the audit target and tries one connection to it. When an
 * address that is not fixed cannot be reached, only the process that first creates the reset
 * marker shows the dialog again. The cafe configuration's bar id and host are then copied when the
 * version configuration asks for it.
 */
#include "libostrel/audit_startup.h"

#include <string>

#include "centre/ipport_config.h"
#include "dialogs/audit_ip_dlg.h"
#include "hwaudit/audit_client.h"
#include "merrow/merrow.h"
#include "platform/socket.h"

namespace ostrel {
namespace {

struct Address {
  std::string ip;
  int port = 0;
};

// The address of the address configuration, or the operator's; false when
// the operator cancelled.
bool ConfiguredAddress(Address* address) {
  // One byte longer than the stored field and zero-filled, so an empty result reads as no address.
  char ip[sizeof(IPPORT_CONFIG::audit_ip) + 1] = {};
  {
    CIpPortConfig config;
    config.GetAuditIp(ip, sizeof ip);
    address->port = config.GetAuditPort();
  }
  // A stored port of 0 or less falls back to the default port.
  if (address->port < 1) address->port = kDefaultAuditServerPort;
  if (ip[0] != '\0') {
    address->ip = ip;
    return true;
  }
  CAuditIPDlg dialog;
  if (dialog.DoModal() != ui::kIdOk) return false;
  // Keeps at most the first 19 characters the operator typed.
  address->ip = dialog.ip().substr(0, 19);
  address->port = dialog.port();
  return true;
}

void CopyCafeConfiguration(const VersionConfigRecord& config) {
  char bar_id[32] = {};
  char host[32] = {};
  {
    CMerrowFile cafe;
    cafe.Init();
    cafe.GetBarId(bar_id, sizeof bar_id);
    cafe.GetHostIp(host, sizeof host);
  }
  // The cafe file is read even when the flag then stops the copy.
  if (config.bar_id_from_cafe_config != 1) return;
  CIpPortConfig addresses;
  if (bar_id[0] != '\0') addresses.SetBarId(bar_id);
  if (host[0] != '\0') {
    addresses.SetCenterHost(host);
    addresses.SetHostFromCafe(1);
  }
}

}  // namespace

bool SettleAuditServer(const VersionConfigRecord& config,
                       std::unique_ptr<platform::ProcessMarker>* reset_marker) {
  const bool fixed = config.fixed_audit_address != 0;
  Address address;
  if (fixed) {
    address = {platform::FormatIpv4(config.audit_ip), static_cast<int>(config.audit_port)};
  } else if (!ConfiguredAddress(&address)) {
    return false;
  }
  SetAuditTarget(address.ip.c_str(), address.port, 1);
  CHwAuditClient client;
  const bool reached = client.Connect();
  client.Close();
  if (!reached && !fixed) {
    *reset_marker = std::make_unique<platform::ProcessMarker>(kResetAddressMarkerName);
    if (!(*reset_marker)->already_exists()) {
      // Its result changes nothing here: a confirmed address is already
      // the target and stored.
      CAuditIPDlg dialog;
      dialog.DoModal();
    }
  }
  CopyCafeConfiguration(config);
  return true;
}

}  // namespace ostrel
