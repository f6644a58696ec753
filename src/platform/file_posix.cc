#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file.h"

namespace ostrel::platform {

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

bool File::Open(const std::string& path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::kOpenAlways:
      flags |= O_RDWR | O_CREAT;
      break;
    case Mode::kCreateAlways:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  // A directory opens read-only on POSIX but is no file to read or write.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

void File::Close() {
  if (handle_ != -1) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
}

int64_t File::ReadAt(uint64_t offset, void* buf, size_t n) const {
  if (handle_ == -1) return -1;
  char* out = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r =
        pread(static_cast<int>(handle_), out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

bool File::WriteAt(uint64_t offset, const void* buf, size_t n) {
  if (handle_ == -1) return false;
  const char* in = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w =
        pwrite(static_cast<int>(handle_), in + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

int64_t File::Size() const {
  struct stat st;
  if (handle_ == -1 || fstat(static_cast<int>(handle_), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool File::Truncate(uint64_t length) {
  return handle_ != -1 && ftruncate(static_cast<int>(handle_), static_cast<off_t>(length)) == 0;
}

bool File::Sync() { return handle_ != -1 && fsync(static_cast<int>(handle_)) == 0; }

}  // namespace ostrel::platform
