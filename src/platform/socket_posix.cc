/*
 * Implements the socket calls over POSIX descriptors. Each send and receive is first tried without
 * blocking (MSG_DONTWAIT), and only when it would block does it poll through WaitForSocket, which
 * also watches the wait interrupt's descriptor or, lacking one, checks the interrupt every 100 ms.
 * Deadlines are absolute MonotonicMilliseconds points. The calls without a deadline pass
 * kOptionDeadline, which SendPieces and ReceiveBytes turn into a deadline from SO_SNDTIMEO or
 * SO_RCVTIMEO only when they first have to wait. Every failure leaves its reason in errno, which
 * LastSocketError returns.
 */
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
#include <climits>

#include "platform/local_time.h"
#include "platform/socket.h"
#include "platform/system_call.h"
#include "platform/unique_fd.h"
#include "platform/wait_interrupt.h"
#include "platform/wait_interrupt_posix.h"

namespace ostrel::platform {

namespace {

// SocketHandle holds an int descriptor widened to intptr_t, so narrowing it back loses nothing for
// handles made by OpenTcpSocket or AcceptConnection.
int Fd(SocketHandle socket) { return static_cast<int>(socket); }

// The address is already in network byte order and is stored as it is; only the port goes through
// htons.
sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  return sa;
}

// The flags are read and written back so that every status flag other than O_NONBLOCK keeps its
// value.
bool SetBlocking(int fd, bool blocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(fd, F_SETFL, flags) == 0;
}

// How a wait for a socket ended.
enum class Wait { kReady, kTimedOut, kInterrupted, kFailed };

// With no eventfd to watch, the interrupt is looked at this often.
constexpr int64_t kInterruptPollMs = 100;

// Waits for `events` on fd until deadline_ms, or until the wait interrupt is
// raised; restarted after signals with the time that is left. Sets errno for
// every end but kReady.
Wait WaitForSocket(int fd, short events, int64_t deadline_ms) {
  const int interrupt_fd = internal::WaitInterruptFd();
  for (;;) {
    // Checked on every pass, so a raise that woke poll through the interrupt descriptor is
    // reported here on the next pass.
    if (WaitsInterrupted()) {
      errno = ECANCELED;
      return Wait::kInterrupted;
    }
    // -1 lets poll block without limit. With a deadline, the time left is recomputed on each pass
    // and clamped at 0, so a passed deadline polls once without waiting; e.g. deadline 5000 at
    // 4800 gives 200.
    int64_t timeout = -1;
    if (deadline_ms != kNoDeadline) {
      timeout = std::max<int64_t>(deadline_ms - MonotonicMilliseconds(), 0);
    }
    // Without an interrupt descriptor the wait is cut into slices so the flag is seen at least
    // every kInterruptPollMs; no deadline, or 250 ms left, both become 100 ms.
    if (interrupt_fd < 0 && (timeout < 0 || timeout > kInterruptPollMs)) timeout = kInterruptPollMs;
    pollfd p[2] = {{fd, events, 0}, {interrupt_fd, POLLIN, 0}};
    // poll takes an int of milliseconds; a longer wait is clamped, and the loop carries on with
    // the time still left.
    const int n =
        poll(p, interrupt_fd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(timeout, INT32_MAX)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wait::kFailed;
    }
    // The interrupt descriptor is readable: go round again so that the check at the top reports
    // the interrupt.
    if (interrupt_fd >= 0 && p[1].revents != 0) continue;  // reported at the top
    if (n > 0) return Wait::kReady;
    // poll returned 0 but the deadline is not reached, e.g. a 100 ms slice ended: wait again for
    // the rest.
    if (deadline_ms != kNoDeadline && MonotonicMilliseconds() >= deadline_ms) {
      errno = ETIMEDOUT;
      return Wait::kTimedOut;
    }
  }
}

// The deadline a call gets from the socket's own time-out (SO_RCVTIMEO or
// SO_SNDTIMEO; 0 is none), as a blocking call with that time-out would.
int64_t DeadlineFromOption(int fd, int option) {
  timeval tv{};
  socklen_t size = sizeof tv;
  // A failing getsockopt also means no deadline. Example: 2 s and 500000 µs gives now + 2500.
  if (getsockopt(fd, SOL_SOCKET, option, &tv, &size) != 0 || (tv.tv_sec == 0 && tv.tv_usec == 0)) {
    return kNoDeadline;
  }
  return MonotonicMilliseconds() + int64_t{tv.tv_sec} * 1000 + tv.tv_usec / 1000;
}

// Stands for "the socket's own time-out" until a call first has to wait.
constexpr int64_t kOptionDeadline = INT64_MIN;

// Callers store the result back into their deadline, so a call that waits several times keeps the
// first deadline instead of restarting the socket's time-out at each wait.
int64_t Resolve(int64_t deadline_ms, int fd, int option) {
  return deadline_ms == kOptionDeadline ? DeadlineFromOption(fd, option) : deadline_ms;
}

// A negative time-out waits without limit; 0 gives a deadline of now, so the wait polls once.
int64_t DeadlineAfter(int timeout_ms) {
  return timeout_ms < 0 ? kNoDeadline : MonotonicMilliseconds() + timeout_ms;
}

// Pieces beyond kMaxSendPieces are ignored. The count returned runs from the start of the first
// piece, so after a partial send the caller has to work out in which piece it stopped.
int64_t SendPieces(SocketHandle socket, const SendPiece* pieces, size_t count,
                   int64_t deadline_ms) {
  if (socket == kInvalidSocket) {
    errno = EBADF;
    return -1;
  }
  // sendmsg only reads the buffers, so casting away const for iov_base is harmless.
  iovec parts[kMaxSendPieces];
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = std::min(count, kMaxSendPieces);
  for (size_t i = 0; i < message.msg_iovlen; ++i) {
    parts[i].iov_base = const_cast<void*>(pieces[i].data);
    parts[i].iov_len = pieces[i].length;
  }
  for (;;) {
    if (WaitsInterrupted()) {
      errno = ECANCELED;
      return -1;
    }
    // MSG_DONTWAIT makes just this send non-blocking without touching the socket's flags, and
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
    ssize_t n = RetryOnEintr(FaultKind::kSocket, [&] {
      return sendmsg(Fd(socket), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    });
    // When every piece is empty the send returns 0, and that 0 is passed through.
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    // The socket's time-out is read only at the first EAGAIN, so a send that goes through at once
    // never calls getsockopt.
    deadline_ms = Resolve(deadline_ms, Fd(socket), SO_SNDTIMEO);
    // WaitForSocket has already set errno for a time-out, an interrupt or a poll failure.
    if (WaitForSocket(Fd(socket), POLLOUT, deadline_ms) != Wait::kReady) return -1;
  }
}

// Works like SendPieces; a recv of 0 means the peer closed and is returned as it is.
int64_t ReceiveBytes(SocketHandle socket, void* buffer, size_t length, int64_t deadline_ms) {
  if (socket == kInvalidSocket) {
    errno = EBADF;
    return -1;
  }
  for (;;) {
    if (WaitsInterrupted()) {
      errno = ECANCELED;
      return -1;
    }
    ssize_t n = RetryOnEintr(FaultKind::kSocket,
                             [&] { return recv(Fd(socket), buffer, length, MSG_DONTWAIT); });
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    deadline_ms = Resolve(deadline_ms, Fd(socket), SO_RCVTIMEO);
    if (WaitForSocket(Fd(socket), POLLIN, deadline_ms) != Wait::kReady) return -1;
  }
}

}  // namespace

// errno is per thread, which matches the per-thread contract of the header.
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
  // Only the first result is used. The AF_INET hint makes ai_addr a sockaddr_in, and the list is
  // freed once the address has been copied.
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) return false;
  *address = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(list);
  return true;
}

std::string FormatIpv4(uint32_t address) {
  // Because the buffer starts zero-filled, a failing inet_ntop yields an empty string.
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
  // The loop stops at the first up, non-loopback IPv4 interface in getifaddrs order; a loopback
  // interface is only remembered as the fallback.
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
  // SOCK_CLOEXEC keeps child processes from inheriting the socket.
  int fd = RetryOnEintr(FaultKind::kSocket,
                        [] { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); });
  return fd < 0 ? kInvalidSocket : fd;
}

void CloseSocket(SocketHandle socket) {
  if (socket == kInvalidSocket) return;
  int saved = errno;  // closing must not hide why the caller failed
  // shutdown ends the connection for the peer even when another descriptor still refers to the
  // socket; close alone would not.
  shutdown(Fd(socket), SHUT_RDWR);
  close(Fd(socket));
  errno = saved;
}

bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port, int timeout_ms) {
  int fd = Fd(socket);
  // An interrupt raised before the call fails it without touching the socket.
  if (WaitsInterrupted()) {
    errno = ECANCELED;
    return false;
  }
  sockaddr_in sa = MakeAddress(address, port);
  // Non-blocking even without a time-out, so that the interrupt can end it.
  if (!SetBlocking(fd, false)) return false;
  // A connect interrupted by a signal goes on in the background; its outcome
  // is waited for like that of any non-blocking one.
  int r = RetryOnEintr(FaultKind::kSocket, [&] {
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // Reporting EINPROGRESS stops RetryOnEintr from calling connect again, which would fail with
    // EALREADY while the first attempt is still going on.
    if (rc != 0 && errno == EINTR) errno = EINPROGRESS;
    return rc;
  });
  // An immediate success, common on loopback, skips the wait.
  int error = r == 0 ? 0 : errno;
  if (error == EINPROGRESS || error == EINTR) {
    socklen_t size = sizeof error;
    // A time-out leaves ETIMEDOUT and an interrupt leaves ECANCELED, and either one becomes the
    // result.
    if (WaitForSocket(fd, POLLOUT, DeadlineAfter(timeout_ms)) != Wait::kReady) {
      error = errno;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      // Writable also means failed: the outcome is in SO_ERROR.
      error = errno;
    }
  }
  // Blocking mode is restored on failure too, but its own error is reported only when the connect
  // succeeded, so the connect's reason is not hidden.
  if (!SetBlocking(fd, true) && error == 0) error = errno;
  errno = error;
  return error == 0;
}

bool SetSocketTimeouts(SocketHandle socket, int timeout_ms) {
  timeval tv{};
  // Example: 2500 ms becomes 2 s and 500000 µs. 0 sets no time-out, which DeadlineFromOption also
  // reads as none.
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = (timeout_ms % 1000) * 1000;
  // If the second setsockopt fails, the receive time-out stays set.
  return setsockopt(Fd(socket), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
         setsockopt(Fd(socket), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

// Sub-millisecond parts are dropped; 0 means no time-out is set.
bool GetSocketTimeouts(SocketHandle socket, int* receive_ms, int* send_ms) {
  timeval rcv{}, snd{};
  socklen_t size = sizeof rcv;
  if (getsockopt(Fd(socket), SOL_SOCKET, SO_RCVTIMEO, &rcv, &size) != 0) return false;
  size = sizeof snd;
  if (getsockopt(Fd(socket), SOL_SOCKET, SO_SNDTIMEO, &snd, &size) != 0) return false;
  *receive_ms = static_cast<int>(rcv.tv_sec * 1000 + rcv.tv_usec / 1000);
  *send_ms = static_cast<int>(snd.tv_sec * 1000 + snd.tv_usec / 1000);
  return true;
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
  return SendPieces(socket, pieces, count, kOptionDeadline);
}

int64_t SendSomeBy(SocketHandle socket, const SendPiece* pieces, size_t count,
                   int64_t deadline_ms) {
  return SendPieces(socket, pieces, count, deadline_ms);
}

int64_t ReceiveSome(SocketHandle socket, void* buffer, size_t length) {
  return ReceiveBytes(socket, buffer, length, kOptionDeadline);
}

int64_t ReceiveSomeBy(SocketHandle socket, void* buffer, size_t length, int64_t deadline_ms) {
  return ReceiveBytes(socket, buffer, length, deadline_ms);
}

// Each SendSome gets a fresh SO_SNDTIMEO deadline, so the loop as a whole may run longer than one
// time-out as long as every send makes progress.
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
    // A 0 (the peer closed before `length` bytes came) fails the loop and leaves errno as it was.
    int64_t n = ReceiveSome(socket, p, length);
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// A negative timeout_ms waits without limit. The end of stream also makes the socket readable.
bool WaitReadable(SocketHandle socket, int timeout_ms) {
  return WaitForSocket(Fd(socket), POLLIN, DeadlineAfter(timeout_ms)) == Wait::kReady;
}

SocketHandle ListenTcp(uint32_t address, uint16_t port, int backlog) {
  // UniqueFd closes the socket on each failure path; release hands it to the caller only on
  // success.
  UniqueFd s(static_cast<int>(OpenTcpSocket()));
  if (!s.valid()) return kInvalidSocket;
  // Lets a restarted server take its port back while old connections linger
  // in TIME_WAIT; it never lets two servers listen on one port.
  int on = 1;
  // The result is ignored: if this fails, the only loss is the quick rebind.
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
      // accept4 with SOCK_CLOEXEC sets close-on-exec atomically, with no window before a separate
      // fcntl.
      return accept4(Fd(listener), reinterpret_cast<sockaddr*>(&sa), &size, SOCK_CLOEXEC);
    });
    if (fd >= 0) {
      if (peer != nullptr)
        *peer = FormatIpv4(sa.sin_addr.s_addr) + ":" + std::to_string(ntohs(sa.sin_port));
      return fd;
    }
    // ECONNABORTED means a pending connection was dropped before it was accepted; the loop waits
    // for the next instead of failing the listener.
    if (errno != ECONNABORTED) return kInvalidSocket;
  }
}

// Returns 0 for an unbound socket or a failing getsockname. After ListenTcp with port 0, this is
// how the chosen port is learned.
uint16_t LocalPort(SocketHandle socket) {
  sockaddr_in sa{};
  socklen_t size = sizeof sa;
  if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&sa), &size) != 0) return 0;
  return ntohs(sa.sin_port);
}

}  // namespace ostrel::platform
