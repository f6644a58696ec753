#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace ostrel::platform {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) {
    const int saved = errno;
    // Never retried: Linux frees the descriptor even when close is
    // interrupted, and a retry could close another thread's new one.
    close(fd_);
    errno = saved;
  }
  fd_ = fd < 0 ? -1 : fd;
}

}  // namespace ostrel::platform
