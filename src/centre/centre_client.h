// One connection to the city centre for one exchange: framed requests out,
// framed replies in, each reply checked as its operation requires.
#ifndef OSTREL_CENTRE_CENTRE_CLIENT_H_
#define OSTREL_CENTRE_CENTRE_CLIENT_H_

#include <cstddef>
#include <cstdint>

#include "centre/packet.h"
#include "platform/socket.h"

namespace ostrel {

// Writes a message of the centre link to standard output at once.
void PrintCentreMessage(const char* text);

// How long an exchange with the centre may wait: for the connection, and for
// each request to go out and each reply (head and body) to come in whole.
struct CentreTimeouts {
  int connect_ms = 10000;
  int io_ms = 15000;
};

class CCenterClient {
 public:
  // An oversized reply is read and dropped up to this size so that closing
  // the connection ends it cleanly; a larger one is left unread.
  static constexpr uint32_t kMaxDrainLength = 64 * 1024;

  // `packet_version` goes into the head of every request.
  explicit CCenterClient(const CentreTimeouts& timeouts = {},
                         uint8_t packet_version = kPacketVersion)
      : timeouts_(timeouts), packet_version_(packet_version) {}
  virtual ~CCenterClient();
  CCenterClient(const CCenterClient&) = delete;
  CCenterClient& operator=(const CCenterClient&) = delete;

  // 1 connected to host (dotted IPv4 or a name) within the connect time-out;
  // 0 otherwise (an unresolvable name leaves kSocketErrorInvalidArgument).
  int Connect(const char* host, int port);
  // Always 1; harmless when closed.
  int Close();
  // `length` when all bytes went out (or arrived) within the I/O time-out; 0
  // otherwise, also for 0.
  int SendData(const void* data, int length);
  int RecvData(void* buffer, int length);

  // Requests: 1 when head and body were sent. An empty body cannot be sent:
  // the head goes out, the result is 0.
  int RqCheckVer(const char* text);
  int RqHandShake();  // the bar ID of the address configuration; 0 when none
  int RqHandShakeEnd();
  int RqUpLog(const char* line);
  int RqUpEnd();  // the end-of-upload marker
  int RqSendMachineInfo(const void* data, int length);

  // Replies. RcvCheckVer: 1 a text beginning "Error", 2 one beginning "OK",
  // 0 anything else or nothing.
  int RcvCheckVer();
  int RcvHandShake();  // 1 for an empty reply
  // 1 when a non-empty reply arrived; its text, cut to size - 1 bytes and
  // terminated, in `out`.
  int RcvUpResult(char* out, size_t size);
  int RcvUpFinish();  // 1 for an empty reply with command kCmdUpFinish
  int RcvSendMachineInfo();

  const CentreTimeouts& timeouts() const { return timeouts_; }
  platform::SocketHandle socket() const { return socket_; }

 private:
  // Sends the pieces back to back, in as few sends as they take; false on a
  // failure, with the count that went before it in `sent`.
  bool SendAll(platform::SendPiece* pieces, size_t count, size_t* sent = nullptr);
  int SendRequest(uint8_t command, const char* body, size_t length);
  int SendMarker(const uint8_t (&marker)[sizeof(PACKET_HEAD)]);
  bool ReceiveBy(void* buffer, size_t length, int64_t deadline_ms);
  // Reads a reply's head into m_stPacket and returns its body length. The
  // whole reply, head and body, must arrive within one I/O time-out: a centre
  // that trickles it must not hold the caller a time-out per byte.
  bool ReceiveHead(uint32_t* length);
  // Reads the body behind the head. A body longer than the buffer holds is
  // refused: drained when small enough, and false.
  bool ReceiveBody(uint32_t length);
  const PACKET_HEAD& head() const { return *reinterpret_cast<const PACKET_HEAD*>(m_stPacket); }
  char* body() { return reinterpret_cast<char*>(m_stPacket) + sizeof(PACKET_HEAD); }

  uint8_t m_stPacket[kPacketBufferSize] = {};
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  // Bytes received beyond what the last read asked for: one receive takes a
  // short reply's head and body together. In order, before the socket's.
  uint8_t received_[256] = {};
  size_t received_begin_ = 0;
  size_t received_end_ = 0;
  CentreTimeouts timeouts_;
  int64_t reply_deadline_ms_ = 0;  // of the reply being received
  uint8_t packet_version_;
};

}  // namespace ostrel

#endif  // OSTREL_CENTRE_CENTRE_CLIENT_H_
