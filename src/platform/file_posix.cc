/*
 * Wraps POSIX file calls for the File class and its status helpers. Open turns each Mode into open
 * flags and refuses directories. ReadAt and WriteAt loop over pread and pwrite at explicit
 * offsets, so the shared file position is never used or moved. Each file call except Close goes
 * through RetryOnEintr with FaultKind::kFile, so the fault seam counts it. Statx fills a
 * FileStatus both for a path and for an open descriptor.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/system_call.h"

namespace ostrel::platform {

namespace {

// Asks only for what FileStatus holds. Asking for the times too would mark
// them as seen, and the kernel would then give the next write a fresh fine-
// grained time stamp, making it dirty the inode.
constexpr unsigned int kStatusMask = STATX_TYPE | STATX_INO | STATX_SIZE;

bool Statx(int dir, const char* path, int flags, FileStatus* status) {
  struct statx st;
  if (statx(dir, path, flags, kStatusMask, &st) != 0) return false;
  // Major in the high 32 bits and minor in the low, the same formula StatFileVersion uses, so
  // identities from either helper compare equal for one file.
  status->identity.device = (uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
  status->identity.file = st.stx_ino;
  status->size = static_cast<int64_t>(st.stx_size);
  status->is_directory = S_ISDIR(st.stx_mode);
  return true;
}

}  // namespace

bool StatPath(const char* path, FileStatus* status) { return Statx(AT_FDCWD, path, 0, status); }

bool StatFileVersion(const char* path, FileVersion* version) {
  struct statx st;
  // Unlike kStatusMask, this asks for both times, since a version is defined by them.
  constexpr unsigned int kMask = STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
  if (statx(AT_FDCWD, path, 0, kMask, &st) != 0) return false;
  auto ns = [](const struct statx_timestamp& t) {
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
  };
  version->identity.device = (uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
  version->identity.file = st.stx_ino;
  version->size = static_cast<int64_t>(st.stx_size);
  version->modified_ns = ns(st.stx_mtime);
  version->changed_ns = ns(st.stx_ctime);
  return true;
}

int64_t WallClockNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool File::Open(const std::string& path, Mode mode) {
  // Reopening drops any earlier descriptor first, so after a failed Open the File is closed.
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
  UniqueFd fd(RetryOnEintr(FaultKind::kFile, [&] { return open(path.c_str(), flags, 0666); }));
  if (!fd.valid()) return false;
  // A directory opens read-only on POSIX but is no file to read or write.
  FileStatus status;
  // An empty path with AT_EMPTY_PATH stats the descriptor itself, so the check is on the file
  // actually opened. When refused, fd closes as it leaves scope and fd_ stays empty.
  if (!Statx(fd.get(), "", AT_EMPTY_PATH, &status) || status.is_directory) return false;
  fd_ = std::move(fd);
  return true;
}

void File::Close() { fd_.reset(); }

int64_t File::ReadAt(uint64_t offset, void* buf, size_t n) const {
  if (!fd_.valid()) return -1;
  char* out = static_cast<char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = RetryOnEintr(FaultKind::kFile, [&] {
      return pread(fd_.get(), out + done, n - done, static_cast<off_t>(offset + done));
    });
    if (r < 0) return -1;
    // Zero means end of file; the short count so far is returned.
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

bool File::WriteAt(uint64_t offset, const void* buf, size_t n) {
  if (!fd_.valid()) return false;
  const char* in = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t w = RetryOnEintr(FaultKind::kFile, [&] {
      return pwrite(fd_.get(), in + done, n - done, static_cast<off_t>(offset + done));
    });
    // A zero-byte write also counts as failure, so the loop can't spin without progress.
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

int64_t File::Size() const {
  FileStatus status;
  return Status(&status) ? status.size : -1;
}

bool File::Status(FileStatus* status) const {
  return fd_.valid() && Statx(fd_.get(), "", AT_EMPTY_PATH, status);
}

bool File::Truncate(uint64_t length) {
  // ftruncate either shortens the file or extends it with zero bytes.
  return fd_.valid() && RetryOnEintr(FaultKind::kFile, [&] {
                          return ftruncate(fd_.get(), static_cast<off_t>(length));
                        }) == 0;
}

bool File::Sync() {
  return fd_.valid() && RetryOnEintr(FaultKind::kFile, [&] { return fsync(fd_.get()); }) == 0;
}

}  // namespace ostrel::platform
