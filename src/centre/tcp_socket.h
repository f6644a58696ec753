// A plain TCP socket without framing, for the hardware-audit client, the
// audit-server address dialog and the library frame. Addresses are dotted
// IPv4 texts only; no name is looked up.
#ifndef OSTREL_CENTRE_TCP_SOCKET_H_
#define OSTREL_CENTRE_TCP_SOCKET_H_

#include <cstdint>

#include "platform/socket.h"

namespace ostrel {

class CTcpSocket {
 public:
  using Socket = platform::SocketHandle;
  static constexpr Socket kInvalid = platform::kInvalidSocket;
  static constexpr int kTimeoutMs = 10000;

  CTcpSocket() = default;
  virtual ~CTcpSocket();
  CTcpSocket(const CTcpSocket&) = delete;
  CTcpSocket& operator=(const CTcpSocket&) = delete;

  // 1 connected (blocking connect, then 10 s receive and send time-outs); 0
  // for a null or non-dotted address or a failed connect.
  int ConnectTo(const char* ip, int port);
  // 1 listening with backlog 1 on every local address, or on `ip` when
  // given; 0 on failure (socket closed).
  int Listen(int port, const char* ip = nullptr);
  // The accepted socket; kInvalid when not listening or on failure (the
  // listening socket is then closed).
  Socket Accept();

  // length sent; 0 on a send error (`socket` closed and set invalid); -1 for
  // an invalid socket; -2 for null data (`socket` closed).
  int Send(Socket& socket, const void* data, int length);
  // Bytes of one receive (> 0); 0 when the peer closed or on an error
  // (`socket` closed and set invalid); -1 for an invalid socket; -2 for a
  // null buffer.
  int Recv(Socket& socket, void* buffer, int size);
  int Send(const void* data, int length) { return Send(socket_, data, length); }
  int Recv(void* buffer, int size) { return Recv(socket_, buffer, size); }

  int Close();  // always 1

  Socket socket() const { return socket_; }

 private:
  Socket socket_ = kInvalid;
};

}  // namespace ostrel

#endif  // OSTREL_CENTRE_TCP_SOCKET_H_
