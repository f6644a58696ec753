// The older build's audit-server address dialog, shown only by start-up:
// the address it confirms goes to the product key ("BroadBandServer",
// "BroadBandPort"), not to the address configuration.
#ifndef OSTREL_DIALOGS_OLDER_AUDIT_IP_DLG_H_
#define OSTREL_DIALOGS_OLDER_AUDIT_IP_DLG_H_

#include <memory>
#include <string>

#include "centre/tcp_socket.h"
#include "dialogs/audit_ip_dlg.h"
#include "platform/named_mutex.h"
#include "ui/ui.h"

namespace ostrel {

class COlderAuditIPDlg : public ui::DialogController {
 public:
  // `preset`: the address start-up already has (empty on first use).
  explicit COlderAuditIPDlg(std::string preset, int socket_timeout_ms = CTcpSocket::kTimeoutMs)
      : preset_(std::move(preset)), socket_timeout_ms_(socket_timeout_ms) {}

  // 1 when confirmed (or, with a preset address, after a failed query); 2
  // when cancelled; -1 when the dialog cannot be shown.
  int DoModal() { return ui::RunDialog(this); }

  int template_id() const override { return kAuditIpTemplate; }
  void OnInitDialog(ui::DialogWindow* window) override;
  void OnCommand(ui::DialogWindow* window, int id) override;

 private:
  void OnOK(ui::DialogWindow* window);

  std::string preset_;
  int socket_timeout_ms_;
};

// Start-up in the older build's hardware-audit mode: the server of the
// product key, asked of the operator when there is none (false when the
// operator cancelled: the host then ends) or when it can't be reached.
bool SettleOlderAuditServer(int socket_timeout_ms = CTcpSocket::kTimeoutMs);

}  // namespace ostrel

#endif  // OSTREL_DIALOGS_OLDER_AUDIT_IP_DLG_H_
