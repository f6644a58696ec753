/*
 * Runs the audit-server address dialog. On opening, it fills the address and port fields from the
 * saved configuration. On OK, it reads the port and the four-field address, points the
 * hardware-audit client at them and asks for the cafe's identity. Only when that query returns 1
 * are the address and port saved; the operator is then asked to confirm the bar ID and cafe name.
 * The parsing and query steps are free functions taking the window, so they can run without the
 * dialog object.
 */
#include "dialogs/audit_ip_dlg.h"

#include <cstdio>
#include <string_view>

#include "centre/ipport_config.h"
#include "dialogs/dialog_text.h"
#include "hwaudit/audit_client.h"
#include "merrow/merrow.h"
#include "platform/registry.h"
#include "platform/socket.h"
#include "text/dialogs_audit_ip_texts.h"

namespace ostrel {
namespace {

constexpr char kProductKey[] = "SOFTWARE\\QelCorp\\Kavenor";

}  // namespace

bool ParseDialogInteger(std::string_view text, int* value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // More than 10 digits is rejected before accumulating, so the long long cannot overflow. "  -42
  // " gives -42; "2147483648" passes this test but fails the range check.
  if (text.empty() || text.size() > 10) return false;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  n = negative ? -n : n;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  *value = static_cast<int>(n);
  return true;
}

int ParseAddressFields(const std::string& text, int fields[4]) {
  int filled = 0;
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    // Only the first three fields end at a dot; the fourth takes the rest of the text.
    const size_t dot = i < 3 ? text.find('.', start) : std::string::npos;
    const std::string_view field = std::string_view(text).substr(
        start, dot == std::string::npos ? std::string::npos : dot - start);
    int value = 0;
    bool any = false;
    for (char c : field) {
      // Non-digits are skipped rather than rejected, so "1a2" reads as 12.
      if (c < '0' || c > '9') continue;
      any = true;
      // Once past 255 the value stays at 256, so a long run of digits cannot overflow. "999" grows
      // 9, 99, 999 and is then clamped to 255.
      value = value > 255 ? 256 : value * 10 + (c - '0');
    }
    fields[i] = value > 255 ? 255 : value;
    filled += any;
    if (dot == std::string::npos) {
      for (int j = i + 1; j < 4; ++j) fields[j] = 0;
      break;
    }
    start = dot + 1;
  }
  return filled;
}

void CAuditIPDlg::OnInitDialog(ui::DialogWindow* window) {
  // The extra byte leaves room for a terminator after a full-length stored address.
  char ip[sizeof(IPPORT_CONFIG::audit_ip) + 1] = {};
  {
    CIpPortConfig config;
    const int port = config.GetAuditPort();
    // A saved port outside 2..65534 keeps the default 8998.
    if (port > 1 && port < 65535) m_nPort = port;
    config.GetAuditIp(ip, sizeof ip);
  }
  uint32_t address = 0;
  // A stored address that is not dotted IPv4 leaves the field empty.
  if (ip[0] != '\0' && platform::ParseIpv4(ip, &address)) {
    window->SetItemText(kAuditIpAddressItem, platform::FormatIpv4(address));
  }
  window->SetItemText(kAuditIpPortItem, std::to_string(m_nPort));
}

void CAuditIPDlg::OnCommand(ui::DialogWindow* window, int id) {
  if (id == ui::kIdOk) {
    OnOK(window);
    return;
  }
  DialogController::OnCommand(window, id);
}

bool QueryEnteredServer(ui::DialogWindow* window, int socket_timeout_ms, std::string* ip, int* port,
                        int* result) {
  // The port is read first, so a bad port is reported even when the address is also empty.
  if (!ParseDialogInteger(window->GetItemText(kAuditIpPortItem), port)) {
    window->ShowMessage(OkMessage(text::kAuditIpNotInteger));
    return false;
  }
  {
    // Opened as the system does; nothing is written to it.
    platform::RegistryKey key;
    key.Create(platform::RegistryHive::kLocalMachine, kProductKey);
  }
  int fields[4];
  if (ParseAddressFields(window->GetItemText(kAuditIpAddressItem), fields) == 0) {
    window->ShowMessage(OkMessage(text::kAuditIpEnterAddress));
    return false;
  }
  // Each field is at most 255, so the longest text, 15 characters, fits with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", fields[0], fields[1], fields[2], fields[3]);
  *ip = text;

  ResetAuditTarget();
  SetAuditTarget(ip->c_str(), *port, 1);
  CHwAuditClient client(socket_timeout_ms);
  *result = client.QueryIdentity();
  client.Close();
  return true;
}

void CAuditIPDlg::OnOK(ui::DialogWindow* window) {
  // A local copy is used because the port is written only when parsing succeeds; m_nPort then
  // takes whatever was read, even if the query was refused later.
  int port = m_nPort;
  int result = 0;
  const bool queried = QueryEnteredServer(window, socket_timeout_ms_, &m_strIP, &port, &result);
  m_nPort = port;
  if (!queried) return;
  // A failed query closes the dialog as cancelled, and nothing is saved.
  if (result != 1) {
    window->ShowMessage(OkMessage(text::kAuditIpQueryFailed));
    window->EndDialog(ui::kIdCancel);
    return;
  }
  {
    // Saved before the confirmation, so answering No keeps the new address stored and leaves the
    // dialog open.
    CIpPortConfig config;
    config.SetAuditIp(m_strIP.c_str());
    config.SetAuditPort(m_nPort);
  }
  // Only a Yes closes the dialog with OK.
  if (ConfirmCafeIdentity(window)) window->EndDialog(ui::kIdOk);
}

bool ConfirmCafeIdentity(ui::DialogWindow* window) {
  char bar_id[21] = {};
  std::string cafe_name;
  {
    CMerrowFile cafe;
    cafe.Init();
    cafe.GetBarId(bar_id, sizeof bar_id);
    cafe_name = cafe.GetNBName();
  }
  ui::Message question;
  question.text = PrintfText(text::kAuditIpConfirm, bar_id, cafe_name.c_str());
  question.buttons = ui::Buttons::kYesNo;
  question.icon = ui::Icon::kQuestion;
  return window->ShowMessage(question) == ui::kIdYes;
}

}  // namespace ostrel
