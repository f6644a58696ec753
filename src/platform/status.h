// The outcome of a platform call: success, or the system's error code and a
// text saying what failed and why, so that no caller reads errno.
#ifndef OSTREL_PLATFORM_STATUS_H_
#define OSTREL_PLATFORM_STATUS_H_

#include <string>
#include <string_view>

namespace ostrel::platform {

class Status {
 public:
  // Success.
  Status() = default;

  // A failure of `what` (e.g. "write /a/b") with the system's error `code`
  // (errno here, GetLastError on Windows); the message adds the system's text.
  static Status SystemError(int code, std::string_view what);
  // A failure the system did not report, e.g. a short read.
  static Status Failure(std::string_view message);

  bool ok() const { return message_.empty(); }
  // The system's error code; 0 on success or when the system gave none.
  int code() const { return code_; }
  // "OK", or the text of the failure.
  std::string ToString() const { return ok() ? "OK" : message_; }
  // Why it failed, without what failed: the system's text for code(), or
  // the whole message of a failure the system did not report.
  const std::string& reason() const { return reason_; }

 private:
  int code_ = 0;
  std::string message_;
  std::string reason_;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_STATUS_H_
