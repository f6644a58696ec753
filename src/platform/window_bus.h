// The window bus: how the cafe's programs find one another's windows and send
// them messages. A window is a listening Unix-domain stream socket whose file
// lies in <system root>/run/windows/ and is named <class>.<title>.sock, class
// and title written as the lower-case hex of their GBK bytes. One message is
// one connection: a 36-byte little-endian head, the data, and for a
// synchronous send the window's 8-byte signed result.
#ifndef OSTREL_PLATFORM_WINDOW_BUS_H_
#define OSTREL_PLATFORM_WINDOW_BUS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/unique_fd.h"

namespace ostrel::platform {

inline constexpr uint32_t kWmCopyData = 0x4A;

// The head that precedes every message's data on the wire.
struct WindowMessageHead {
  static constexpr size_t kSize = 36;

  uint32_t message = 0;
  uint32_t wants_result = 0;  // 1 for a send, 0 for a post
  uint64_t wparam = 0;
  uint64_t lparam = 0;
  uint64_t data_kind = 0;   // dwData of COPYDATASTRUCT
  uint32_t byte_count = 0;  // cbData

  void EncodeTo(unsigned char out[kSize]) const;
  static WindowMessageHead DecodeFrom(const unsigned char in[kSize]);
};

// One message as a window receives it.
struct WindowMessage {
  uint32_t message = 0;
  bool wants_result = false;
  uint64_t wparam = 0;
  uint64_t lparam = 0;
  uint64_t data_kind = 0;
  std::string data;
};

// A found window. Its id is the inode of its socket file; with the file's
// change time it tells a window from a later one of the same name, which an
// old handle does not reach.
class WindowHandle {
 public:
  WindowHandle() = default;
  WindowHandle(std::string file_name, uint64_t id, int64_t stamp)
      : file_name_(std::move(file_name)), id_(id), stamp_(stamp) {}

  bool valid() const { return id_ != 0; }
  // The value the system passes as "the window's own handle" (wParam).
  uint64_t id() const { return id_; }
  int64_t stamp() const { return stamp_; }
  const std::string& file_name() const { return file_name_; }

 private:
  std::string file_name_;  // within the windows folder
  uint64_t id_ = 0;
  int64_t stamp_ = 0;  // change time of the file, in nanoseconds
};

// <system root>/run/windows
std::string WindowsDirectory();

// The socket file name of a window: "<class hex>.<title hex>.sock".
std::string WindowFileName(std::string_view class_name, std::string_view title);

// The names avoid Win32's FindWindow/SendMessage/PostMessage macros.

// FindWindowA: a missing class matches any class, a missing title any title.
// Only windows that accept connections are found; when several match, the
// one whose file name sorts first. An invalid handle when none.
WindowHandle FindBusWindow(std::optional<std::string_view> class_name,
                           std::optional<std::string_view> title);

// The parts of a message a sender chooses.
struct OutgoingMessage {
  uint32_t message = 0;
  uint64_t wparam = 0;
  uint64_t lparam = 0;
  uint64_t data_kind = 0;
  std::string_view data;
};

// SendMessageA: waits for the window's result without limit. 0 when the
// window is gone or hung up without answering.
int64_t SendWindowMessage(const WindowHandle& window, const OutgoingMessage& message);

// SendMessageTimeoutA: false when the window is gone or did not answer
// within `timeout_ms` (connect, write and answer together).
bool SendWindowMessageTimeout(const WindowHandle& window, const OutgoingMessage& message,
                              int64_t timeout_ms, int64_t* result);

// PostMessageA: hands the message over and returns without waiting for the
// window to handle it. False when the window is gone or its queue is full.
bool PostWindowMessage(const WindowHandle& window, const OutgoingMessage& message);

// The listening side: creates the window's socket file and serves messages
// one at a time on a thread of its own, as a window's message loop does.
class BusWindow {
 public:
  // Returns the result of a synchronous send (ignored for posts).
  using Handler = std::function<int64_t(const WindowMessage&)>;

  // Null when the socket cannot be made. The window takes over its name: a
  // file left by a window whose owner died, or an older window of the same
  // class and title, is replaced, so the newest window is the one found.
  static std::unique_ptr<BusWindow> Create(std::string_view class_name, std::string_view title,
                                           Handler handler);
  ~BusWindow();
  BusWindow(const BusWindow&) = delete;
  BusWindow& operator=(const BusWindow&) = delete;

  WindowHandle handle() const { return handle_; }

 private:
  BusWindow(std::string directory, WindowHandle handle, UniqueFd listen_fd, UniqueFd wake_read,
            UniqueFd wake_write, Handler handler);
  void Serve();
  void ServeConnection(int fd);

  const std::string directory_;
  const WindowHandle handle_;
  const UniqueFd listen_fd_;
  const UniqueFd wake_read_;  // a byte written to the pipe stops the thread
  const UniqueFd wake_write_;
  const Handler handler_;
  std::thread thread_;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_WINDOW_BUS_H_
