// The audit-server address dialog: the operator enters the hardware-audit
// server's address and port; they are kept only once that server told the
// cafe's identity, which the operator then confirms.
#ifndef OSTREL_DIALOGS_AUDIT_IP_DLG_H_
#define OSTREL_DIALOGS_AUDIT_IP_DLG_H_

#include <string>
#include <string_view>

#include "centre/tcp_socket.h"
#include "ui/ui.h"

namespace ostrel {

inline constexpr int kAuditIpTemplate = 8000;
inline constexpr int kAuditIpAddressItem = 8000;
inline constexpr int kAuditIpPortItem = 8001;

class CAuditIPDlg : public ui::DialogController {
 public:
  explicit CAuditIPDlg(int socket_timeout_ms = CTcpSocket::kTimeoutMs)
      : socket_timeout_ms_(socket_timeout_ms) {}

  // 1 when confirmed, 2 when cancelled or the server did not answer, -1
  // when the dialog cannot be shown.
  int DoModal() { return ui::RunDialog(this); }

  int port() const { return m_nPort; }
  const std::string& ip() const { return m_strIP; }

  int template_id() const override { return kAuditIpTemplate; }
  void OnInitDialog(ui::DialogWindow* window) override;
  void OnCommand(ui::DialogWindow* window, int id) override;

 private:
  void OnOK(ui::DialogWindow* window);

  int m_nPort = 8998;
  std::string m_strIP;
  int socket_timeout_ms_;
};

// The address as the four-field control reads it ("10..." when only the
// first field is filled): how many fields are filled, and the address with
// the empty ones 0 and each at most 255.
int ParseAddressFields(const std::string& text, int fields[4]);

// The framework's integer exchange: optional blanks and sign, digits, and
// nothing after them.
bool ParseDialogInteger(std::string_view text, int* value);

// The port and address the operator entered, refused with a message (false)
// when they can't be read; else the hardware-audit client is pointed at them
// and asked for the cafe's identity, whose result goes to `result`.
bool QueryEnteredServer(ui::DialogWindow* window, int socket_timeout_ms, std::string* ip, int* port,
                        int* result);

// Shows the bar ID and cafe name the server delivered for the operator to
// confirm; true on Yes.
bool ConfirmCafeIdentity(ui::DialogWindow* window);

}  // namespace ostrel

#endif  // OSTREL_DIALOGS_AUDIT_IP_DLG_H_
