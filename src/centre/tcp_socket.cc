/*
 * Wraps one owned socket handle. ConnectTo and Listen close any earlier handle before making a new
 * one. The Send and Recv overloads that take a handle reference close it and set it to kInvalid on
 * error, so a caller's later calls return -1.
 */
#include "centre/tcp_socket.h"

namespace ostrel {

namespace {

// Checked before the uint16_t casts, which would otherwise turn 65536 into port 0.
bool ValidPort(int port) { return port >= 0 && port <= 0xFFFF; }

void Drop(CTcpSocket::Socket& socket) {
  platform::CloseSocket(socket);
  // Resetting to kInvalid makes the guards in Accept, Send and Recv stop at once on later calls.
  socket = CTcpSocket::kInvalid;
}

}  // namespace

CTcpSocket::~CTcpSocket() { Close(); }

int CTcpSocket::ConnectTo(const char* ip, int port) {
  if (ip == nullptr) return 0;
  // A failed connect therefore leaves the object with no socket rather than the old one.
  Close();
  socket_ = platform::OpenTcpSocket();
  if (socket_ == kInvalid) return 0;
  uint32_t address = 0;
  if (!platform::ParseIpv4(ip, &address) || !ValidPort(port) ||
      !platform::ConnectSocket(socket_, address, static_cast<uint16_t>(port), -1)) {
    Close();
    return 0;
  }
  // The time-outs are set only after the connect succeeds, so they bound later sends and receives
  // but not the connect itself.
  platform::SetSocketTimeouts(socket_, kTimeoutMs);
  return 1;
}

int CTcpSocket::Listen(int port, const char* ip) {
  Close();
  uint32_t address = platform::kAnyAddress;
  if (!ValidPort(port) || (ip != nullptr && !platform::ParseIpv4(ip, &address))) return 0;
  socket_ = platform::ListenTcp(address, static_cast<uint16_t>(port), 1);
  return socket_ == kInvalid ? 0 : 1;
}

CTcpSocket::Socket CTcpSocket::Accept() {
  if (socket_ == kInvalid) return kInvalid;
  Socket accepted = platform::AcceptConnection(socket_);
  // A failed accept also closes the listening socket, so later Accept calls return kInvalid
  // without waiting.
  if (accepted == kInvalid) Close();
  return accepted;
}

int CTcpSocket::Send(Socket& socket, const void* data, int length) {
  if (socket == kInvalid) return -1;
  if (data == nullptr) {
    Drop(socket);
    return -2;
  }
  // Zero or negative length sends nothing and keeps the socket open.
  if (length <= 0) return 0;
  if (!platform::SendAll(socket, data, static_cast<size_t>(length))) {
    Drop(socket);
    return 0;
  }
  return length;
}

int CTcpSocket::Recv(Socket& socket, void* buffer, int size) {
  if (socket == kInvalid) return -1;
  if (buffer == nullptr) return -2;
  if (size <= 0) return 0;
  int64_t n = platform::ReceiveSome(socket, buffer, static_cast<size_t>(size));
  // A 0 result means the peer closed and a negative one means an error; both drop the socket, so a
  // receive loop ends on 0.
  if (n <= 0) {
    Drop(socket);
    return 0;
  }
  return static_cast<int>(n);
}

int CTcpSocket::Close() {
  Drop(socket_);
  return 1;
}

}  // namespace ostrel
