/*
 * Talks to the centre in framed packets, with time-outs from CentreTimeouts and the head version
 * from packet_version_. Sends go out as SendPiece arrays, so a head and its body can leave in one
 * SendSomeBy call under one deadline. ReceiveBy takes bytes from the read-ahead buffer received_
 * before it asks the socket, so one receive can hold a short reply's head and body. ReceiveHead
 * sets reply_deadline_ms_ and ReceiveBody reuses it, so ReceiveBody must follow the ReceiveHead of
 * the same reply. Close empties received_, so buffered bytes never carry over to a new connection.
 */
#include "centre/centre_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "centre/ipport_config.h"
#include "platform/local_time.h"
#include "text/centre_texts.h"

namespace ostrel {

void PrintCentreMessage(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

CCenterClient::~CCenterClient() { Close(); }

int CCenterClient::Connect(const char* host, int port) {
  // Closing first also drops buffered bytes. After a later failure the new socket stays set until
  // the next Close.
  Close();
  socket_ = platform::OpenTcpSocket();
  if (socket_ == platform::kInvalidSocket) return 0;
  uint32_t address = 0;
  if (!platform::ResolveIpv4(host, &address) || port < 0 || port > 0xFFFF) {
    platform::SetLastSocketError(platform::kSocketErrorInvalidArgument);
    return 0;
  }
  if (!platform::ConnectSocket(socket_, address, static_cast<uint16_t>(port),
                               timeouts_.connect_ms)) {
    return 0;
  }
  // A request leaves at once rather than wait for the centre's delayed
  // acknowledgement of the one before.
  platform::SetNoDelay(socket_);
  return platform::SetSocketTimeouts(socket_, timeouts_.io_ms) ? 1 : 0;
}

int CCenterClient::Close() {
  platform::CloseSocket(socket_);
  socket_ = platform::kInvalidSocket;
  received_begin_ = received_end_ = 0;
  return 1;
}

// One deadline, taken at entry, covers all the pieces. Empty pieces are skipped. Example: pieces
// of 8 and 20 bytes and a send of 12. The loop steps past the first piece, leaving n at 4, and the
// second piece is then moved on by 4, with 16 bytes left.
bool CCenterClient::SendAll(platform::SendPiece* pieces, size_t count, size_t* sent) {
  if (sent != nullptr) *sent = 0;
  const int64_t deadline = platform::MonotonicMilliseconds() + timeouts_.io_ms;
  while (count > 0) {
    if (pieces->length == 0) {
      ++pieces;
      --count;
      continue;
    }
    int64_t n = platform::SendSomeBy(socket_, pieces, count, deadline);
    if (n <= 0) return false;
    if (sent != nullptr) *sent += static_cast<size_t>(n);
    // Steps over what went; a piece that went in part is left with its rest.
    for (; n > 0 && static_cast<size_t>(n) >= pieces->length; --count) {
      n -= static_cast<int64_t>(pieces->length);
      ++pieces;
    }
    // Once every piece has gone there is nothing to trim, and pieces points past the array.
    if (count == 0) break;
    pieces->data = static_cast<const uint8_t*>(pieces->data) + n;
    pieces->length -= static_cast<size_t>(n);
  }
  return true;
}

int CCenterClient::SendData(const void* data, int length) {
  // A null pointer or a non-positive length returns 0 without touching the socket.
  if (data == nullptr || length <= 0) return 0;
  platform::SendPiece piece{data, static_cast<size_t>(length)};
  return SendAll(&piece, 1) ? length : 0;
}

// Buffered bytes are always used first, which keeps the bytes in order. With the buffer empty, a
// request of 256 bytes or more reads straight into p; a shorter one fills received_. Example:
// asking for 8 bytes when a receive brings 30 gives 8 now and leaves 22 for the next call.
bool CCenterClient::ReceiveBy(void* buffer, size_t length, int64_t deadline_ms) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    if (received_begin_ == received_end_) {
      // Long reads go straight into the caller's buffer.
      const bool direct = length >= sizeof received_;
      const int64_t n = platform::ReceiveSomeBy(socket_, direct ? p : received_,
                                                direct ? length : sizeof received_, deadline_ms);
      if (n <= 0) return false;
      if (direct) {
        p += n;
        length -= static_cast<size_t>(n);
        continue;
      }
      received_begin_ = 0;
      received_end_ = static_cast<size_t>(n);
    }
    const size_t take = std::min(length, received_end_ - received_begin_);
    std::memcpy(p, received_ + received_begin_, take);
    received_begin_ += take;
    p += take;
    length -= take;
  }
  return true;
}

int CCenterClient::RecvData(void* buffer, int length) {
  if (buffer == nullptr || length <= 0) return 0;
  // Each call gets a fresh I/O deadline of its own.
  const int64_t deadline = platform::MonotonicMilliseconds() + timeouts_.io_ms;
  return ReceiveBy(buffer, static_cast<size_t>(length), deadline) ? length : 0;
}

// The result is 1 only when both pieces went and the body was non-empty. An empty body still sends
// the head, because SendAll skips the empty piece.
int CCenterClient::SendRequest(uint8_t command, const char* body, size_t length) {
  std::memset(m_stPacket, 0, sizeof m_stPacket);
  PACKET_HEAD h = MakePacketHead(command, static_cast<uint32_t>(length), packet_version_);
  std::memcpy(m_stPacket, &h, sizeof h);
  // Head and body leave together, in one send.
  platform::SendPiece pieces[] = {{m_stPacket, sizeof h}, {body, length}};
  const bool sent = SendAll(pieces, 2);
  return sent && length > 0 ? 1 : 0;
}

int CCenterClient::RqCheckVer(const char* text) {
  return SendRequest(kCmdCheckVer, text, text == nullptr ? 0 : std::strlen(text));
}

int CCenterClient::RqHandShake() {
  char bar_id[260] = {};
  // A bar ID that is empty in the configuration returns 0 and sends nothing.
  if (!CIpPortConfig().GetBarId(bar_id, sizeof bar_id)) return 0;
  return SendRequest(kCmdHandShake, bar_id, std::strlen(bar_id));
}

int CCenterClient::SendMarker(const uint8_t (&marker)[sizeof(PACKET_HEAD)]) {
  std::memset(m_stPacket, 0, sizeof m_stPacket);
  std::memcpy(m_stPacket, marker, sizeof marker);
  return SendData(m_stPacket, sizeof marker) != 0 ? 1 : 0;
}

int CCenterClient::RqHandShakeEnd() { return SendMarker(kHandShakeEndMarker); }

int CCenterClient::RqUpLog(const char* line) {
  return SendRequest(kCmdUpLog, line, line == nullptr ? 0 : std::strlen(line));
}

int CCenterClient::RqUpEnd() { return SendMarker(kUpEndMarker); }

int CCenterClient::RqSendMachineInfo(const void* data, int length) {
  // A null data with a positive length still announces that length but sends only the head. The
  // count in sent picks the message: fewer bytes than the head means the head failed. A
  // non-positive length sends a head announcing 0 and reports the body message.
  const size_t announced = length > 0 ? static_cast<size_t>(length) : 0;
  PACKET_HEAD h =
      MakePacketHead(kCmdMachineInfo, static_cast<uint32_t>(announced), packet_version_);
  const size_t body = data != nullptr ? announced : 0;
  platform::SendPiece pieces[] = {{&h, sizeof h}, {data, body}};
  size_t sent = 0;
  if (SendAll(pieces, 2, &sent) && body > 0) return 1;
  PrintCentreMessage(sent < sizeof h ? text::kRqSendMachineInfoHeadFailed
                                     : text::kRqSendMachineInfoBodyFailed);
  return 0;
}

bool CCenterClient::ReceiveHead(uint32_t* length) {
  std::memset(m_stPacket, 0, sizeof m_stPacket);
  // The deadline is set once for the whole reply, head and body, so a trickling reply gets one
  // io_ms in total.
  reply_deadline_ms_ = platform::MonotonicMilliseconds() + timeouts_.io_ms;
  if (!ReceiveBy(m_stPacket, sizeof(PACKET_HEAD), reply_deadline_ms_)) return false;
  *length = PacketBodyLength(head());
  return true;
}

bool CCenterClient::ReceiveBody(uint32_t length) {
  // The head's deadline is reused rather than renewed. Bodies longer than kMaxBodyLength are
  // drained in chunks, up to kMaxDrainLength (65536), and the result is false.
  if (length <= kMaxBodyLength) return ReceiveBy(body(), length, reply_deadline_ms_);
  if (length <= kMaxDrainLength) {
    for (uint32_t left = length; left > 0;) {
      const uint32_t chunk = std::min<uint32_t>(left, kMaxBodyLength);
      if (!ReceiveBy(body(), chunk, reply_deadline_ms_)) break;
      left -= chunk;
    }
  }
  return false;
}

int CCenterClient::RcvCheckVer() {
  uint32_t length = 0;
  // An empty body gives 0, just as a failed read does.
  if (!ReceiveHead(&length) || length == 0 || !ReceiveBody(length)) return 0;
  // The buffer was cleared, so a body shorter than the buffer is terminated;
  // the comparisons look at the length and need no terminator.
  if (length >= 5 && std::memcmp(body(), "Error", 5) == 0) return 1;
  if (length >= 2 && std::memcmp(body(), "OK", 2) == 0) return 2;
  return 0;
}

int CCenterClient::RcvHandShake() {
  uint32_t length = 0;
  return ReceiveHead(&length) && length == 0 ? 1 : 0;
}

int CCenterClient::RcvUpResult(char* out, size_t size) {
  uint32_t length = 0;
  // The reply is consumed before out is checked, so a null out still reads it.
  if (!ReceiveHead(&length) || length == 0 || !ReceiveBody(length)) return 0;
  if (out == nullptr || size == 0) return 0;
  size_t n = std::min<size_t>(length, size - 1);
  std::memcpy(out, body(), n);
  out[n] = '\0';
  return 1;
}

int CCenterClient::RcvUpFinish() {
  uint32_t length = 0;
  // The body of a non-empty reply stays unread, in received_ or on the socket, until it is read or
  // the connection is closed.
  return ReceiveHead(&length) && length == 0 && head().command == kCmdUpFinish ? 1 : 0;
}

int CCenterClient::RcvSendMachineInfo() {
  uint32_t length = 0;
  // An empty reply counts as success here; any body is read and dropped.
  if (!ReceiveHead(&length) || (length > 0 && !ReceiveBody(length))) {
    PrintCentreMessage(text::kRcvSendMachineInfoFailed);
    return 0;
  }
  return 1;
}

}  // namespace ostrel
