// IPv4 TCP sockets: the few calls the centre link, the hardware-audit client
// and the test servers need, with the Winsock semantics they were written for
// (blocking sockets with receive and send time-outs, a connect that waits a
// bounded time). Every call retries on EINTR and never raises SIGPIPE, and
// every wait of a connect, send or receive also ends, failing with
// kSocketErrorInterrupted, when the wait interrupt is raised
// (platform/wait_interrupt.h).
#ifndef OSTREL_PLATFORM_SOCKET_H_
#define OSTREL_PLATFORM_SOCKET_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::platform {

// A socket handle (SOCKET on Windows, a file descriptor here).
using SocketHandle = intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;

// The error code a failed call leaves behind (errno here, WSAGetLastError on
// Windows), per thread.
int LastSocketError();
void SetLastSocketError(int code);
#if defined(_WIN32)
inline constexpr int kSocketErrorInvalidArgument = 10022;  // WSAEINVAL
#else
inline constexpr int kSocketErrorInvalidArgument = 22;  // EINVAL
#endif

// IPv4 addresses are kept in network byte order, as in sockaddr_in and in the
// product's files: a.b.c.d are the bytes in memory order.
constexpr uint32_t Ipv4Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return std::endian::native == std::endian::big
             ? uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d
             : uint32_t{d} << 24 | uint32_t{c} << 16 | uint32_t{b} << 8 | a;
}
inline constexpr uint32_t kLoopbackAddress = Ipv4Address(127, 0, 0, 1);
inline constexpr uint32_t kAnyAddress = 0;

// A dotted IPv4 text (the forms inet_addr accepts); no name lookup.
bool ParseIpv4(const char* text, uint32_t* address);
// A dotted text, else the first IPv4 address the host name resolves to.
bool ResolveIpv4(const char* host, uint32_t* address);
std::string FormatIpv4(uint32_t address);
// This machine's address as its own name resolves on Windows: the first IPv4
// address of an interface that is up and not loopback, else 127.0.0.1 when
// loopback is up. False when there is none.
bool LocalIpv4Address(uint32_t* address);

// A new blocking IPv4 stream socket, or kInvalidSocket.
SocketHandle OpenTcpSocket();
// Shuts both directions down, then closes. Harmless on kInvalidSocket.
void CloseSocket(SocketHandle socket);

// Connects to address:port. With timeout_ms < 0 the connect blocks; otherwise
// it waits at most that long. The socket is blocking again afterwards. On
// failure the last error tells why (ETIMEDOUT for the time-out).
bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port, int timeout_ms);

// SO_RCVTIMEO and SO_SNDTIMEO: a receive or send that blocks longer fails.
bool SetSocketTimeouts(SocketHandle socket, int timeout_ms);
bool GetSocketTimeouts(SocketHandle socket, int* receive_ms, int* send_ms);
// Sends small writes at once instead of waiting for the peer's
// acknowledgement of earlier ones (TCP_NODELAY).
bool SetNoDelay(SocketHandle socket);

// One send of up to `length` bytes: the count sent (> 0), or -1 on an error or
// time-out.
int64_t SendSome(SocketHandle socket, const void* data, size_t length);
// One piece of a message.
struct SendPiece {
  const void* data;
  size_t length;
};
// One send of pieces back to back (at most the first kMaxSendPieces), in one
// system call and, where they fit, one segment: the count sent from the
// start of the first, as above.
inline constexpr size_t kMaxSendPieces = 8;
int64_t SendSome(SocketHandle socket, const SendPiece* pieces, size_t count);
// One receive: the count received (> 0), 0 when the peer closed, -1 on an
// error or time-out.
int64_t ReceiveSome(SocketHandle socket, void* buffer, size_t length);
// Deadlines are points of MonotonicMilliseconds() (platform/local_time.h).
inline constexpr int64_t kNoDeadline = INT64_MAX;
// The two above with a deadline of the caller's in the place of the
// socket's own time-outs, so that one deadline can hold for many calls.
int64_t SendSomeBy(SocketHandle socket, const SendPiece* pieces, size_t count, int64_t deadline_ms);
int64_t ReceiveSomeBy(SocketHandle socket, void* buffer, size_t length, int64_t deadline_ms);
// Loops of the two above: true once all `length` bytes went out or came in.
bool SendAll(SocketHandle socket, const void* data, size_t length);
bool ReceiveAll(SocketHandle socket, void* buffer, size_t length);
// Waits at most timeout_ms for data or end of stream to read. False on
// time-out or error.
bool WaitReadable(SocketHandle socket, int timeout_ms);

// A socket bound to address:port (port 0: any free one) and listening, or
// kInvalidSocket.
SocketHandle ListenTcp(uint32_t address, uint16_t port, int backlog);
// The next connection of a listening socket, or kInvalidSocket.
// `peer` (optional) receives "a.b.c.d:port".
SocketHandle AcceptConnection(SocketHandle listener, std::string* peer = nullptr);
// The local port a socket is bound to, or 0.
uint16_t LocalPort(SocketHandle socket);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_SOCKET_H_
