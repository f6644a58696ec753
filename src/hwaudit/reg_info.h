// A registration handed over by the host, sent to the hardware-audit server.
#ifndef OSTREL_HWAUDIT_REG_INFO_H_
#define OSTREL_HWAUDIT_REG_INFO_H_

#include "centre/tcp_socket.h"
#include "hwaudit/audit_records.h"

namespace ostrel {

// One exchange on a connection of its own: the results and messages of
// CHwAuditClient::SendRecord.
int SendRegInfo(const RegInfo& info, char* message, int timeout_ms = CTcpSocket::kTimeoutMs);

}  // namespace ostrel

#endif  // OSTREL_HWAUDIT_REG_INFO_H_
