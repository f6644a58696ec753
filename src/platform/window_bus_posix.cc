/*
 * Carries window messages over Unix-domain stream sockets. A window binds and listens under a
 * temporary name, renames the file into the windows folder, and serves one connection per message
 * on its own thread until its destructor wakes it through a pipe. Senders open the socket file by
 * an O_PATH descriptor, check its inode and change time against the handle, and connect through
 * /proc/self/fd. A message is the 36-byte little-endian head followed by the data; a send then
 * reads an 8-byte result, while a post only writes.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/system_call.h"
#include "platform/window_bus.h"

namespace ostrel::platform {

namespace {

constexpr std::string_view kSuffix = ".sock";
// A sender that stalls mid-message must not hold a window's loop for long.
constexpr int64_t kServerReadTimeoutMs = 5000;
// A post only hands its bytes to the socket; this bounds a full buffer.
constexpr int64_t kPostWriteTimeoutMs = 1000;
// Refuse absurd byte counts instead of allocating them.
constexpr uint32_t kMaxDataBytes = 64u << 20;

// Writes the low `bytes` bytes of value, least significant first: 0x0102 with 2 gives 02 01.
void PutLe(unsigned char* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLe(const unsigned char* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

// Two lower-case digits per byte, high nibble first: byte 0xB2 becomes "b2". The output never
// contains a dot, so the one dot in a file name separates class from title.
std::string LowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// "/proc/self/fd/<fd>" (+ "/<name>"): reaches a file whatever the length of
// its real path, which a socket address could not hold.
std::string FdPath(int fd, std::string_view name = {}) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (!name.empty()) {
    path += '/';
    path += name;
  }
  return path;
}

// The address is zeroed first, so the path ends in NUL; a path of sizeof(sun_path) bytes or more
// is refused rather than cut.
bool FillAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// An ms of 0 or below leaves tv at zero, which means no time-out; 1500 ms gives 1 s and 500000 us.
void SetTimeout(int fd, int option, int64_t ms) {
  timeval tv{};
  if (ms > 0) {
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
  }
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv));
}

// Loops because a stream send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer
// into an error instead of SIGPIPE, and an error or a send time-out returns false.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = RetryOnEintr(FaultKind::kSocket, [&] { return send(fd, p, size, MSG_NOSIGNAL); });
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// End of stream, an error or a receive time-out stops early and gives false; a size of 0 gives
// true.
bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t n =
        RetryOnEintr(FaultKind::kSocket, [&] { return recv(fd, p + done, size - done, 0); });
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done == size;
}

int64_t ChangeTime(const struct stat& st) {
  return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// Connects to the window's socket file. A time-out below 0 gives up at once
// when the window's queue is full, 0 waits for room without limit. With
// `expected` valid, a file that is now another window's is refused; else
// `found` (optional) gets the window's handle. The socket returned is
// blocking.
UniqueFd ConnectWindow(const std::string& file_name, const WindowHandle& expected,
                       int64_t timeout_ms, WindowHandle* found = nullptr) {
  // The file is held by an O_PATH descriptor and reached through its /proc path below, so the
  // inode checked here is the one that gets connected to.
  UniqueFd dir(open(WindowsDirectory().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return UniqueFd();
  UniqueFd file(openat(dir.get(), file_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!file.valid()) return UniqueFd();
  struct stat st;
  if (fstat(file.get(), &st) != 0 || !S_ISSOCK(st.st_mode)) return UniqueFd();
  // A different inode or change time means a newer window has renamed its socket over this name,
  // so the old handle no longer reaches it.
  if (expected.valid() && (st.st_ino != expected.id() || ChangeTime(st) != expected.stamp())) {
    return UniqueFd();
  }
  if (found != nullptr) *found = WindowHandle(file_name, st.st_ino, ChangeTime(st));

  sockaddr_un addr;
  if (!FillAddress(FdPath(file.get()), &addr)) return UniqueFd();
  // A negative time-out connects non-blocking, so a full listen queue fails at once with EAGAIN;
  // the socket is made blocking again before it is returned.
  const int type = SOCK_STREAM | SOCK_CLOEXEC | (timeout_ms < 0 ? SOCK_NONBLOCK : 0);
  UniqueFd sock(RetryOnEintr(FaultKind::kSocket, [&] { return socket(AF_UNIX, type, 0); }));
  if (!sock.valid()) return UniqueFd();
  // On a Unix socket the send time-out also bounds a connect that waits for
  // room in the listener's queue.
  if (timeout_ms > 0) SetTimeout(sock.get(), SO_SNDTIMEO, timeout_ms);
  if (RetryOnEintr(FaultKind::kSocket, [&] {
        return connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
      }) != 0) {
    return UniqueFd();
  }
  if (timeout_ms < 0) fcntl(sock.get(), F_SETFL, fcntl(sock.get(), F_GETFL) & ~O_NONBLOCK);
  return sock;
}

// byte_count is the data size. Both callers refuse data above kMaxDataBytes first, so the cast to
// uint32_t keeps the value.
bool WriteMessage(int fd, const OutgoingMessage& message, bool wants_result) {
  WindowMessageHead head;
  head.message = message.message;
  head.wants_result = wants_result ? 1 : 0;
  head.wparam = message.wparam;
  head.lparam = message.lparam;
  head.data_kind = message.data_kind;
  head.byte_count = static_cast<uint32_t>(message.data.size());
  unsigned char bytes[WindowMessageHead::kSize];
  head.EncodeTo(bytes);
  return WriteAll(fd, bytes, sizeof(bytes)) &&
         (message.data.empty() || WriteAll(fd, message.data.data(), message.data.size()));
}

// A send; a time-out of 0 waits for ever.
bool Send(const WindowHandle& window, const OutgoingMessage& message, int64_t timeout_ms,
          int64_t* result) {
  if (!window.valid() || message.data.size() > kMaxDataBytes) return false;
  // One deadline covers connect, write and answer, and each stage gets what is left. That is at
  // least 1 ms, since 0 would mean no limit. With 3000 ms and 2200 spent connecting, the write
  // gets 800.
  const int64_t deadline = MonotonicMilliseconds() + timeout_ms;
  auto left = [&] { return std::max<int64_t>(1, deadline - MonotonicMilliseconds()); };
  UniqueFd sock = ConnectWindow(window.file_name(), window, timeout_ms);
  if (!sock.valid()) return false;
  if (timeout_ms > 0) SetTimeout(sock.get(), SO_SNDTIMEO, left());
  if (!WriteMessage(sock.get(), message, true)) return false;
  if (timeout_ms > 0) SetTimeout(sock.get(), SO_RCVTIMEO, left());
  unsigned char bytes[8];
  // A window that hangs up without answering makes ReadAll fail, and Send returns false.
  if (!ReadAll(sock.get(), bytes, sizeof(bytes))) return false;
  *result = static_cast<int64_t>(GetLe(bytes, 8));
  return true;
}

}  // namespace

// Offsets: message 0, wants_result 4, wparam 8, lparam 16, data_kind 24, byte_count 32, ending at
// kSize 36.
void WindowMessageHead::EncodeTo(unsigned char out[kSize]) const {
  PutLe(out + 0, message, 4);
  PutLe(out + 4, wants_result, 4);
  PutLe(out + 8, wparam, 8);
  PutLe(out + 16, lparam, 8);
  PutLe(out + 24, data_kind, 8);
  PutLe(out + 32, byte_count, 4);
}

WindowMessageHead WindowMessageHead::DecodeFrom(const unsigned char in[kSize]) {
  WindowMessageHead head;
  head.message = static_cast<uint32_t>(GetLe(in + 0, 4));
  head.wants_result = static_cast<uint32_t>(GetLe(in + 4, 4));
  head.wparam = GetLe(in + 8, 8);
  head.lparam = GetLe(in + 16, 8);
  head.data_kind = GetLe(in + 24, 8);
  head.byte_count = static_cast<uint32_t>(GetLe(in + 32, 4));
  return head;
}

}  // namespace ostrel::platform

namespace ostrel::platform {

std::string WindowsDirectory() { return JoinPath(SystemRoot(), "run/windows"); }

std::string WindowFileName(std::string_view class_name, std::string_view title) {
  return LowerHex(class_name) + "." + LowerHex(title) + std::string(kSuffix);
}

WindowHandle FindBusWindow(std::optional<std::string_view> class_name,
                           std::optional<std::string_view> title) {
  // The parts carry their dots so that matches are exact. class_part is compared with the stem up
  // to and including its dot, and title_part with the name from that dot on.
  const std::string class_part = class_name ? LowerHex(*class_name) + "." : std::string();
  const std::string title_part = title ? "." + LowerHex(*title) + std::string(kSuffix) : "";
  std::vector<std::string> names;
  if (DIR* dir = opendir(WindowsDirectory().c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string_view name = entry->d_name;
      // Temporary new-... names lack the suffix and are skipped, as are stems with no dot or with
      // more than one.
      if (!name.ends_with(kSuffix)) continue;
      std::string_view stem = name.substr(0, name.size() - kSuffix.size());
      size_t dot = stem.find('.');
      if (dot == std::string_view::npos || stem.find('.', dot + 1) != std::string_view::npos) {
        continue;
      }
      if (class_name && stem.substr(0, dot + 1) != class_part) continue;
      if (title && name.substr(dot) != title_part) continue;
      names.emplace_back(name);
    }
    closedir(dir);
  }
  // Sorting makes the choice among several matches the name that comes first in byte order,
  // whatever order readdir gives.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // A file nobody accepts on (its owner died) is no window. The probe is an
    // empty connection, which a window ignores.
    WindowHandle found;
    UniqueFd probe = ConnectWindow(name, WindowHandle(), -1, &found);
    // EAGAIN with a filled handle means the listen queue is full: the window is alive and busy, so
    // it counts. Any other failure, such as a refused connect to a file nobody listens on, skips
    // the name.
    if (!probe.valid() && (errno != EAGAIN || !found.valid())) continue;
    return found;
  }
  return WindowHandle();
}

int64_t SendWindowMessage(const WindowHandle& window, const OutgoingMessage& message) {
  int64_t result = 0;
  return Send(window, message, 0, &result) ? result : 0;
}

bool SendWindowMessageTimeout(const WindowHandle& window, const OutgoingMessage& message,
                              int64_t timeout_ms, int64_t* result) {
  int64_t value = 0;
  // Time-outs of 0 or below become 1 ms, because 0 means no limit in Send.
  if (!Send(window, message, std::max<int64_t>(1, timeout_ms), &value)) return false;
  if (result != nullptr) *result = value;
  return true;
}

bool PostWindowMessage(const WindowHandle& window, const OutgoingMessage& message) {
  if (!window.valid() || message.data.size() > kMaxDataBytes) return false;
  // Connecting with a negative time-out fails at once on a full queue; only the write is then
  // bounded.
  UniqueFd sock = ConnectWindow(window.file_name(), window, -1);
  if (!sock.valid()) return false;
  SetTimeout(sock.get(), SO_SNDTIMEO, kPostWriteTimeoutMs);
  return WriteMessage(sock.get(), message, false);
}

std::unique_ptr<BusWindow> BusWindow::Create(std::string_view class_name, std::string_view title,
                                             Handler handler) {
  const std::string directory = WindowsDirectory();
  if (!CreateDirectories(directory)) return nullptr;
  UniqueFd dir(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return nullptr;
  UniqueFd sock(RetryOnEintr(FaultKind::kSocket, [] {
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  }));
  if (!sock.valid()) return nullptr;

  // Bound and listening under a temporary name first, then renamed: a window
  // appears only once it accepts, and a stale file of its name is replaced.
  static std::atomic<uint64_t> counter{0};
  const std::string temp_name = "new-" + std::to_string(getpid()) + "-" +
                                std::to_string(counter.fetch_add(1)) + "-" +
                                std::to_string(MonotonicMilliseconds());
  sockaddr_un addr;
  if (!FillAddress(FdPath(dir.get(), temp_name), &addr)) return nullptr;
  if (bind(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return nullptr;
  // Held across the rename so that the handle names this very file.
  UniqueFd file(openat(dir.get(), temp_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  const std::string file_name = WindowFileName(class_name, title);
  struct stat st;
  if (!file.valid() || listen(sock.get(), SOMAXCONN) != 0 ||
      renameat(dir.get(), temp_name.c_str(), dir.get(), file_name.c_str()) != 0 ||
      fstat(file.get(), &st) != 0) {
    unlinkat(dir.get(), temp_name.c_str(), 0);
    return nullptr;
  }
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) {
    unlinkat(dir.get(), file_name.c_str(), 0);
    return nullptr;
  }
  // The stamp comes from fstat after renameat, so it is the change time the file has under its
  // final name.
  return std::unique_ptr<BusWindow>(
      new BusWindow(directory, WindowHandle(file_name, st.st_ino, ChangeTime(st)), std::move(sock),
                    UniqueFd(wake[0]), UniqueFd(wake[1]), std::move(handler)));
}

// thread_ is declared last, so Serve starts only after every other member has been initialised.
BusWindow::BusWindow(std::string directory, WindowHandle handle, UniqueFd listen_fd,
                     UniqueFd wake_read, UniqueFd wake_write, Handler handler)
    : directory_(std::move(directory)),
      handle_(std::move(handle)),
      listen_fd_(std::move(listen_fd)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)),
      handler_(std::move(handler)),
      thread_([this] { Serve(); }) {}

// The byte makes poll in Serve return. join then waits for any message being handled to finish
// before the file is checked.
BusWindow::~BusWindow() {
  char byte = 0;
  RetryOnEintr(FaultKind::kSocket, [&] { return write(wake_write_.get(), &byte, 1); });
  thread_.join();
  // Leave the name alone when a newer window has taken it over.
  const std::string path = JoinPath(directory_, handle_.file_name());
  struct stat st;
  // lstat looks at the file itself. A differing inode or change time means another window renamed
  // its socket over this name.
  if (lstat(path.c_str(), &st) == 0 && st.st_ino == handle_.id() &&
      ChangeTime(st) == handle_.stamp()) {
    unlink(path.c_str());
  }
}

void BusWindow::Serve() {
  // poll has no time-out, and any event on the wake pipe ends the loop before a pending connection
  // is accepted.
  pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
  for (;;) {
    if (RetryOnEintr(FaultKind::kSocket, [&] { return poll(fds, 2, -1); }) < 0) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      UniqueFd connection(RetryOnEintr(FaultKind::kSocket, [&] {
        return accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
      }));
      // Connections are served one at a time, so a slow handler delays every later message.
      if (connection.valid()) ServeConnection(connection.get());
    }
  }
}

void BusWindow::ServeConnection(int fd) {
  // Each recv waits at most kServerReadTimeoutMs, so a sender that stalls ends the read.
  SetTimeout(fd, SO_RCVTIMEO, kServerReadTimeoutMs);
  unsigned char bytes[WindowMessageHead::kSize];
  if (!ReadAll(fd, bytes, sizeof(bytes))) return;  // a probe, or a sender that gave up
  const WindowMessageHead head = WindowMessageHead::DecodeFrom(bytes);
  // A count above kMaxDataBytes drops the connection before anything is allocated; a sender
  // waiting for a result then sees end of stream.
  if (head.byte_count > kMaxDataBytes) return;
  WindowMessage message;
  message.message = head.message;
  message.wants_result = head.wants_result != 0;
  message.wparam = head.wparam;
  message.lparam = head.lparam;
  message.data_kind = head.data_kind;
  message.data.resize(head.byte_count);
  if (!ReadAll(fd, message.data.data(), message.data.size())) return;
  const int64_t result = handler_ ? handler_(message) : 0;
  if (message.wants_result) {
    unsigned char out[8];
    PutLe(out, static_cast<uint64_t>(result), 8);
    WriteAll(fd, out, sizeof(out));
  }
}

}  // namespace ostrel::platform
