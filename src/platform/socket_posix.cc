#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/socket.h"
#include "platform/system_call.h"
#include "platform/unique_fd.h"

namespace ostrel::platform {

namespace {

int Fd(SocketHandle socket) { return static_cast<int>(socket); }

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  return sa;
}

bool SetBlocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

// poll() for `events`, restarted after signals with the time that is left.
int PollFor(int fd, short events, int timeout_ms, short* revents) {
  using Clock = std::chrono::steady_clock;
  pollfd p{fd, events, 0};
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int n = RetryOnEintr(FaultKind::kSocket, [&] {
    if (timeout_ms < 0) return poll(&p, 1, -1);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
  });
  *revents = p.revents;
  return n;
}

}  // namespace

int LastSocketError() { return errno; }
void SetLastSocketError(int code) { errno = code; }

bool ParseIpv4(const char* text, uint32_t* address) {
  in_addr a{};
  if (text == nullptr || inet_aton(text, &a) == 0) return false;
  *address = a.s_addr;
  return true;
}

bool ResolveIpv4(const char* host, uint32_t* address) {
  if (host == nullptr || *host == '\0') return false;
  if (ParseIpv4(host, address)) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
  *address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(list);
  return true;
}

std::string FormatIpv4(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

bool LocalIpv4Address(uint32_t* address) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false, loopback = false;
  for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0) continue;
    if (i->ifa_flags & IFF_LOOPBACK) {
      loopback = true;
      continue;
    }
    *address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    found = true;
  }
  freeifaddrs(list);
  if (!found && loopback) {
    *address = kLoopbackAddress;
    found = true;
  }
  return found;
}

SocketHandle OpenTcpSocket() {
  int fd = RetryOnEintr(FaultKind::kSocket,
                        [] { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); });
  return fd < 0 ? kInvalidSocket : fd;
}

void CloseSocket(SocketHandle socket) {
  if (socket == kInvalidSocket) return;
  int saved = errno;  // closing must not hide why the caller failed
  shutdown(Fd(socket), SHUT_RDWR);
  close(Fd(socket));
  errno = saved;
}

bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port, int timeout_ms) {
  int fd = Fd(socket);
  sockaddr_in sa = MakeAddress(address, port);
  bool wait = timeout_ms >= 0;
  if (wait && !SetBlocking(fd, false)) return false;
  // A blocking connect interrupted by a signal goes on in the background;
  // its outcome is waited for like that of a non-blocking one.
  int r = RetryOnEintr(FaultKind::kSocket, [&] {
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    if (rc != 0 && errno == EINTR) errno = EINPROGRESS;
    return rc;
  });
  int error = r == 0 ? 0 : errno;
  if (error == EINPROGRESS || error == EINTR) {
    short revents = 0;
    int n = PollFor(fd, POLLOUT, timeout_ms, &revents);
    socklen_t size = sizeof error;
    if (n == 0) {
      error = ETIMEDOUT;
    } else if (n < 0) {
      error = errno;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      // Writable also means failed: the outcome is in SO_ERROR.
      error = errno;
    }
  }
  if (wait && !SetBlocking(fd, true) && error == 0) error = errno;
  errno = error;
  return error == 0;
}

bool SetSocketTimeouts(SocketHandle socket, int timeout_ms) {
  timeval tv{};
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = (timeout_ms % 1000) * 1000;
  return setsockopt(Fd(socket), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
         setsockopt(Fd(socket), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool SetNoDelay(SocketHandle socket) {
  int on = 1;
  return setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

int64_t SendSome(SocketHandle socket, const void* data, size_t length) {
  const SendPiece piece{data, length};
  return SendSome(socket, &piece, 1);
}

int64_t SendSome(SocketHandle socket, const SendPiece* pieces, size_t count) {
  if (socket == kInvalidSocket) {
    errno = EBADF;
    return -1;
  }
  iovec parts[kMaxSendPieces];
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = std::min(count, kMaxSendPieces);
  for (size_t i = 0; i < message.msg_iovlen; ++i) {
    parts[i].iov_base = const_cast<void*>(pieces[i].data);
    parts[i].iov_len = pieces[i].length;
  }
  ssize_t n =
      RetryOnEintr(FaultKind::kSocket, [&] { return sendmsg(Fd(socket), &message, MSG_NOSIGNAL); });
  if (n >= 0) return n;
  // A blocking socket only "would block" when its send time-out ran out.
  if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT;
  return -1;
}

int64_t ReceiveSome(SocketHandle socket, void* buffer, size_t length) {
  if (socket == kInvalidSocket) {
    errno = EBADF;
    return -1;
  }
  ssize_t n = RetryOnEintr(FaultKind::kSocket, [&] { return recv(Fd(socket), buffer, length, 0); });
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EWOULDBLOCK) errno = ETIMEDOUT;
  return -1;
}

bool SendAll(SocketHandle socket, const void* data, size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    int64_t n = SendSome(socket, p, length);
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool ReceiveAll(SocketHandle socket, void* buffer, size_t length) {
  auto* p = static_cast<char*>(buffer);
  while (length > 0) {
    int64_t n = ReceiveSome(socket, p, length);
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WaitReadable(SocketHandle socket, int timeout_ms) {
  short revents = 0;
  return PollFor(Fd(socket), POLLIN, timeout_ms, &revents) > 0;
}

SocketHandle ListenTcp(uint32_t address, uint16_t port, int backlog) {
  UniqueFd s(static_cast<int>(OpenTcpSocket()));
  if (!s.valid()) return kInvalidSocket;
  // Lets a restarted server take its port back while old connections linger
  // in TIME_WAIT; it never lets two servers listen on one port.
  int on = 1;
  setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa = MakeAddress(address, port);
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      listen(s.get(), backlog) != 0) {
    return kInvalidSocket;  // closing keeps errno
  }
  return s.release();
}

SocketHandle AcceptConnection(SocketHandle listener, std::string* peer) {
  sockaddr_in sa{};
  for (;;) {
    socklen_t size = sizeof sa;
    int fd = RetryOnEintr(FaultKind::kSocket, [&] {
      return accept4(Fd(listener), reinterpret_cast<sockaddr*>(&sa), &size, SOCK_CLOEXEC);
    });
    if (fd >= 0) {
      if (peer != nullptr)
        *peer = FormatIpv4(sa.sin_addr.s_addr) + ":" + std::to_string(ntohs(sa.sin_port));
      return fd;
    }
    if (errno != ECONNABORTED) return kInvalidSocket;
  }
}

uint16_t LocalPort(SocketHandle socket) {
  sockaddr_in sa{};
  socklen_t size = sizeof sa;
  if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&sa), &size) != 0) return 0;
  return ntohs(sa.sin_port);
}

}  // namespace ostrel::platform
