/*
 * Talks to the centre over one blocking TCP socket in framed packets. Connect opens the socket
 * with fixed connect and I/O time-outs. Each Rq method writes a head built by MakePacketHead and
 * then its body. Each Rcv method reads a head into m_stPacket and the body into the space behind
 * it, then judges the reply. Requests and replies share m_stPacket, so a request overwrites the
 * text of the previous reply. The caller pairs Rq and Rcv calls; nothing here enforces that order.
 */
#include "centre/center_client.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "centre/ipport_config.h"
#include "text/centre_texts.h"

namespace ostrel {

void PrintCentreMessage(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

CCenterClient::~CCenterClient() { Close(); }

int CCenterClient::Connect(const char* host, int port) {
  // Closing first means a second Connect drops the earlier socket. On any later failure the new
  // socket stays in m_socket until the next Close, Connect or the destructor.
  Close();
  m_socket = platform::OpenTcpSocket();
  if (m_socket == platform::kInvalidSocket) return 0;
  uint32_t address = 0;
  // The port is checked only after the name resolves. A port of 70000 with a good host still fails
  // here, with the invalid-argument error.
  if (!platform::ResolveIpv4(host, &address) || port < 0 || port > 0xFFFF) {
    platform::SetLastSocketError(platform::kSocketErrorInvalidArgument);
    return 0;
  }
  if (!platform::ConnectSocket(m_socket, address, static_cast<uint16_t>(port), kConnectTimeoutMs)) {
    return 0;
  }
  // A request goes out as two sends, head and body; without this the body
  // would wait for the centre's delayed acknowledgement of the head.
  platform::SetNoDelay(m_socket);
  return platform::SetSocketTimeouts(m_socket, kIoTimeoutMs) ? 1 : 0;
}

int CCenterClient::Close() {
  platform::CloseSocket(m_socket);
  m_socket = platform::kInvalidSocket;
  return 1;
}

// Every call counts from a single start time. A short send before kIoTimeoutMs has passed is
// resumed, and one after that fails. A null or empty buffer gives false, so a request with an
// empty body returns 0 after its head has gone out.
bool CCenterClient::SendAll(const void* data, size_t length, bool more_follows) {
  if (data == nullptr || length == 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  const auto start = std::chrono::steady_clock::now();
  while (length > 0) {
    int64_t n = platform::SendSome(m_socket, p, length, more_follows);
    if (n <= 0) return false;
    // A blocking send comes back short when a signal interrupted it or its
    // time-out ran out part-way; only the first may go on.
    if (static_cast<size_t>(n) < length &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(kIoTimeoutMs)) {
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// The result is all or nothing: length, or 0, never a partial count.
int CCenterClient::SendData(const void* data, int length) {
  if (length <= 0) return 0;
  return SendAll(data, static_cast<size_t>(length), false) ? length : 0;
}

int CCenterClient::RecvData(void* buffer, int length) {
  if (buffer == nullptr || length <= 0) return 0;
  // ReceiveAll must fill all of length, so callers compare the result with the full size.
  return platform::ReceiveAll(m_socket, buffer, static_cast<size_t>(length)) ? length : 0;
}

// The head announces length cast to 32 bits. more_follows is set on the head only when a body is
// to follow it.
int CCenterClient::SendRequest(uint8_t command, const char* body, size_t length) {
  std::memset(m_stPacket, 0, sizeof m_stPacket);
  PACKET_HEAD h = MakePacketHead(command, static_cast<uint32_t>(length));
  std::memcpy(m_stPacket, &h, sizeof h);
  if (!SendAll(m_stPacket, sizeof h, length > 0)) return 0;
  return SendAll(body, length, false) ? 1 : 0;
}

int CCenterClient::RqCheckVer(const char* text) {
  // A null text sends a head announcing 0 bytes and returns 0.
  return SendRequest(kCmdCheckVer, text, text == nullptr ? 0 : std::strlen(text));
}

int CCenterClient::RqHandShake() {
  char bar_id[260] = {};
  // A fresh CIpPortConfig reads the file on every call. An empty bar ID returns 0 and nothing is
  // sent.
  if (!CIpPortConfig().GetBarId(bar_id, sizeof bar_id)) return 0;
  return SendRequest(kCmdHandShake, bar_id, std::strlen(bar_id));
}

int CCenterClient::SendMarker(const uint8_t (&marker)[sizeof(PACKET_HEAD)]) {
  // A marker is a whole head-sized frame with no body.
  std::memset(m_stPacket, 0, sizeof m_stPacket);
  std::memcpy(m_stPacket, marker, sizeof marker);
  return SendAll(m_stPacket, sizeof marker, false) ? 1 : 0;
}

int CCenterClient::RqHandShakeEnd() { return SendMarker(kHandShakeEndMarker); }

int CCenterClient::RqUpLog(const char* line) {
  return SendRequest(kCmdUpLog, line, line == nullptr ? 0 : std::strlen(line));
}

int CCenterClient::RqUpEnd() { return SendMarker(kUpEndMarker); }

int CCenterClient::RqSendMachineInfo(const void* data, int length) {
  // The head is built on the stack, not in m_stPacket. A non-positive length announces 0, and
  // SendData then refuses that length. The head has already gone, yet the body message is printed
  // and the result is 0.
  PACKET_HEAD h = MakePacketHead(kCmdMachineInfo, length > 0 ? static_cast<uint32_t>(length) : 0);
  if (!SendAll(&h, sizeof h, length > 0)) {
    PrintCentreMessage(text::kRqSendMachineInfoHeadFailed);
    return 0;
  }
  if (SendData(data, length) == 0) {
    PrintCentreMessage(text::kRqSendMachineInfoBodyFailed);
    return 0;
  }
  return 1;
}

bool CCenterClient::ReceiveHead(uint32_t* length) {
  // Clearing the buffer first means any body shorter than the buffer reads as terminated text.
  std::memset(m_stPacket, 0, sizeof m_stPacket);
  if (RecvData(m_stPacket, sizeof(PACKET_HEAD)) != sizeof(PACKET_HEAD)) return false;
  *length = PacketBodyLength(head());
  return true;
}

bool CCenterClient::ReceiveBody(uint32_t length) {
  // Example: a body of kMaxBodyLength + 1 bytes that is within kMaxDrainLength is read in chunks
  // over body() and dropped, and the result is still false. Above kMaxDrainLength nothing is read.
  if (length <= kMaxBodyLength) {
    return RecvData(body(), static_cast<int>(length)) == static_cast<int>(length);
  }
  if (length <= kMaxDrainLength) {
    for (uint32_t left = length; left > 0;) {
      int chunk = static_cast<int>(std::min<uint32_t>(left, kMaxBodyLength));
      if (RecvData(body(), chunk) != chunk) break;
      left -= static_cast<uint32_t>(chunk);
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
  // Only the body length is judged here, not the command in the head.
  return ReceiveHead(&length) && length == 0 ? 1 : 0;
}

int CCenterClient::RcvUpResult(char* out, size_t size) {
  uint32_t length = 0;
  // The reply is read before out is checked, so a null out still consumes it. Example: a 40-byte
  // body with size 16 gives 15 bytes and a terminator.
  if (!ReceiveHead(&length) || length == 0 || !ReceiveBody(length)) return 0;
  if (out == nullptr || size == 0) return 0;
  size_t n = std::min<size_t>(length, size - 1);
  std::memcpy(out, body(), n);
  out[n] = '\0';
  return 1;
}

int CCenterClient::RcvUpFinish() {
  uint32_t length = 0;
  // The body of a non-empty reply is left unread on the socket.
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
