#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/append_file.h"

namespace ostrel::platform {

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() {
  if (handle_ != -1) close(static_cast<int>(handle_));
  handle_ = -1;
}

bool AppendFile::Open(const std::string& path) {
  Close();
  // O_APPEND moves every write to the end the file has at that moment, for
  // all writers alike. O_NONBLOCK only keeps a fifo in the file's place from
  // blocking the open; it means nothing to a regular file.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  handle_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return true;
}

bool AppendFile::Names(const std::string& path) const {
  if (handle_ == -1) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

bool AppendFile::Append(const std::string& path, std::string_view entry) {
  if (!Names(path) && !Open(path)) return false;
  const char* data = entry.data();
  size_t left = entry.size();
  while (left > 0) {
    ssize_t n = write(static_cast<int>(handle_), data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Opened again for the next entry, which may find the fault gone.
      Close();
      return false;
    }
    // Only a full disk or a signal cuts a write short; the rest follows.
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace ostrel::platform
