#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/append_file.h"
#include "platform/system_call.h"

namespace ostrel::platform {

AppendFile::~AppendFile() { Close(); }

void AppendFile::Close() { fd_.reset(); }

bool AppendFile::Open(const std::string& path) {
  Close();
  // O_APPEND moves every write to the end the file has at that moment, for
  // all writers alike. O_NONBLOCK only keeps a fifo in the file's place from
  // blocking the open; it means nothing to a regular file.
  UniqueFd fd(RetryOnEintr(FaultKind::kFile, [&] {
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  }));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  fd_ = std::move(fd);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  return true;
}

bool AppendFile::Names(const std::string& path) const {
  if (!fd_.valid()) return false;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

bool AppendFile::Append(const std::string& path, std::string_view entry) {
  if (!Names(path) && !Open(path)) return false;
  const char* data = entry.data();
  size_t left = entry.size();
  while (left > 0) {
    ssize_t n = RetryOnEintr(FaultKind::kFile, [&] { return write(fd_.get(), data, left); });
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
