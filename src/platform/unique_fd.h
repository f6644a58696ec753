// An open file descriptor, owned: closed when its owner goes. Files, locks,
// sockets and the window bus hold theirs in one. Internal to the platform
// layer's POSIX files.
#ifndef OSTREL_PLATFORM_UNIQUE_FD_H_
#define OSTREL_PLATFORM_UNIQUE_FD_H_

#include <utility>

namespace ostrel::platform {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and takes `fd`. Keeps errno, so that
  // closing on a failure path does not hide why it failed.
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_UNIQUE_FD_H_
