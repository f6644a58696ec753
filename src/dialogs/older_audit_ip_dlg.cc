/*
 * Asks the operator for the older audit server at start-up and stores a confirmed address under
 * the product key. OnOK queries the entered server, writes the address and port, and closes with
 * OK only once the cafe identity is confirmed. SettleOlderAuditServer decides whether the dialog
 * is needed at all.
 */
#include "dialogs/older_audit_ip_dlg.h"

#include <cstdio>

#include "dialogs/dialog_text.h"
#include "hwaudit/audit_client.h"
#include "hwaudit/older_audit.h"
#include "platform/registry.h"
#include "platform/socket.h"
#include "text/dialogs_audit_ip_texts.h"

namespace ostrel {
namespace {

constexpr int kOlderDefaultPort = 8998;

}  // namespace

void COlderAuditIPDlg::OnInitDialog(ui::DialogWindow* window) {
  uint32_t address = 0;
  // A preset that does not parse as IPv4 leaves the address field empty.
  if (!preset_.empty() && platform::ParseIpv4(preset_.c_str(), &address)) {
    window->SetItemText(kAuditIpAddressItem, platform::FormatIpv4(address));
  }
  window->SetItemText(kAuditIpPortItem, std::to_string(kOlderDefaultPort));
}

void COlderAuditIPDlg::OnCommand(ui::DialogWindow* window, int id) {
  if (id == ui::kIdOk) {
    OnOK(window);
    return;
  }
  DialogController::OnCommand(window, id);
}

void COlderAuditIPDlg::OnOK(ui::DialogWindow* window) {
  std::string ip;
  int port = 0;
  int result = 0;
  if (!QueryEnteredServer(window, socket_timeout_ms_, &ip, &port, &result)) return;
  if (result != 1) {
    window->ShowMessage(OkMessage(text::kAuditIpQueryFailed));
    // A host that already had an address goes on with it.
    if (!preset_.empty()) window->EndDialog(ui::kIdOk);
    return;
  }
  platform::RegistryKey key;
  // The key is created when missing; the port is stored as decimal text.
  if (key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey)) {
    key.SetString(kAuditServerValue, ip);
    key.SetString(kAuditPortValue, std::to_string(port));
  }
  if (ConfirmCafeIdentity(window)) window->EndDialog(ui::kIdOk);
}

bool SettleOlderAuditServer(int socket_timeout_ms) {
  if (!LoadOlderAuditTarget()) {
    if (COlderAuditIPDlg("", socket_timeout_ms).DoModal() != ui::kIdOk) return false;
    return true;
  }
  CHwAuditClient client(socket_timeout_ms);
  const bool reached = client.Connect();
  client.Close();
  // A failed probe only reopens the dialog with the current address. Its result is ignored, so
  // start-up goes on either way.
  if (!reached) COlderAuditIPDlg(CurrentAuditTarget().ip, socket_timeout_ms).DoModal();
  return true;
}

}  // namespace ostrel
