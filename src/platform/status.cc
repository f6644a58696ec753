/*
 * Builds failed Status values, either from a system error code, whose message joins what failed
 * with the system's text, or from a plain message.
 */
#include "platform/status.h"

#include <system_error>

namespace ostrel::platform {

Status Status::SystemError(int code, std::string_view what) {
  Status status;
  status.code_ = code;
  // std::system_category's text is the thread-safe strerror.
  status.reason_ = std::system_category().message(code);
  status.message_ = std::string(what) + ": " + status.reason_;
  return status;
}

Status Status::Failure(std::string_view message) {
  Status status;
  // ok() tests for an empty message, so an empty one is replaced to keep the result failed.
  status.message_ = message.empty() ? "failed" : message;
  status.reason_ = status.message_;
  return status;
}

}  // namespace ostrel::platform
