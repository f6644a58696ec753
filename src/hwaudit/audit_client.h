// The hardware-audit client: one TCP connection per exchange with the cafe's
// hardware-audit server, 200-byte requests, text or fixed-size replies.
#ifndef OSTREL_HWAUDIT_AUDIT_CLIENT_H_
#define OSTREL_HWAUDIT_AUDIT_CLIENT_H_

#include <cstddef>
#include <string>

#include "centre/tcp_socket.h"

namespace ostrel {

inline constexpr int kDefaultAuditServerPort = 8998;
// The IP text of the server target holds this many characters.
inline constexpr size_t kAuditTargetIpSize = 256;

// Results of SendRecord (and of QelSendRegInfoToHwAudit).
inline constexpr int kAuditNoData = -4;
inline constexpr int kAuditConnectFailed = -3;
inline constexpr int kAuditAccepted = 1;  // "OK"
inline constexpr int kAuditRefused = 2;   // any other text
inline constexpr int kAuditAct = 3;       // "ACT"
inline constexpr int kAuditOff = 4;       // "OFF"
// The caller's message buffer holds at least this many bytes.
inline constexpr size_t kAuditMessageSize = 24;

// The server target, one per process. Written by start-up and the address
// dialog, read by every exchange: a reader always gets one whole target.
struct AuditTarget {
  std::string ip;
  int port = 0;
  int mode = 0;
};
AuditTarget CurrentAuditTarget();
// 0 for a null or empty text or a port below 1; else stores all three
// (the text cut to 255 characters) and 1.
int SetAuditTarget(const char* ip, int port, int mode);
// Clears the address and port, mode 1. Always 1.
int ResetAuditTarget();

struct NOTICE_RECORD;

// What a notice query meets, for a build that reports its progress.
class NoticeQueryObserver {
 public:
  virtual ~NoticeQueryObserver() = default;
  virtual void Connecting(const AuditTarget& target) = 0;
  virtual void ConnectFailed() = 0;
  // The bytes of notices received, once all arrived.
  virtual void Received(size_t bytes) = 0;
  virtual void Notice(const NOTICE_RECORD& notice) = 0;
};

class CHwAuditClient {
 public:
  // `timeout_ms`: receive and send time-out of every exchange.
  explicit CHwAuditClient(int timeout_ms = CTcpSocket::kTimeoutMs);
  ~CHwAuditClient() = default;
  CHwAuditClient(const CHwAuditClient&) = delete;
  CHwAuditClient& operator=(const CHwAuditClient&) = delete;

  // Closes any open connection and connects to the current target. True
  // when connected.
  bool Connect();
  void Close() { socket_.Close(); }

  // Connects, sends `length` bytes of `data` and reads the reply text: the
  // results above, or the socket's send result (-2, -1, 0), 0 also for an
  // empty reply. The matching message goes into `message` (at least
  // kAuditMessageSize bytes) when it is not null. The connection stays
  // open for the caller to close.
  int SendRecord(const void* data, int length, char* message);

  // Asks for the cafe's identity and stores it in the cafe configuration and
  // the notice file (`notice_path`, empty: the host directory's). 1 when
  // stored; 0 for an empty answer; -3 when connecting failed; the send
  // result when sending failed.
  int QueryIdentity(const std::string& notice_path = "");
  // Fetches new notices and appends them to the notice file; how many.
  int QueryNotices(const std::string& notice_path = "", NoticeQueryObserver* observer = nullptr);

 private:
  // Receives until `size` bytes arrived, the peer closed, or an error;
  // the count received.
  size_t ReceiveFull(void* buffer, size_t size);

  CTcpSocket socket_;
  int timeout_ms_;
};

}  // namespace ostrel

#endif  // OSTREL_HWAUDIT_AUDIT_CLIENT_H_
