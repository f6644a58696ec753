// A file opened with sharing allowed, read and written at explicit offsets.
#ifndef OSTREL_PLATFORM_FILE_H_
#define OSTREL_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unique_fd.h"

namespace ostrel::platform {

// Which file a name or an open file stands for: equal identities are one
// file, whatever its names (device and inode here; volume serial and file
// index on Windows).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileIdentity identity;
  int64_t size = 0;
  bool is_directory = false;
};

// What `path` names now; false when nothing does or it can't be reached.
bool StatPath(const char* path, FileStatus* status);

// What a reader that keeps a file's contents in memory compares to see that
// the file changed: which file, its size and its last change times.
struct FileVersion {
  FileIdentity identity;
  int64_t size = 0;
  int64_t modified_ns = 0;  // since 1970, as the file system keeps it
  int64_t changed_ns = 0;   // the inode's change time, which no one can set back
  bool operator==(const FileVersion&) const = default;
};

// One stat of `path`; false when nothing is there.
bool StatFileVersion(const char* path, FileVersion* version);

// The wall clock in nanoseconds since 1970, the clock file times are taken
// from.
int64_t WallClockNanoseconds();

class File {
 public:
  enum class Mode {
    kRead,         // existing file, read only
    kReadWrite,    // existing file, read and write
    kOpenAlways,   // read and write, created when absent, never truncated
    kCreateAlways  // read and write, created or truncated to 0
  };

  File() = default;
  File(File&& other) noexcept = default;
  File& operator=(File&& other) noexcept = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Open(const std::string& path, Mode mode);
  bool is_open() const { return fd_.valid(); }
  void Close();

  // Reads up to n bytes at offset; the count read (short at end of file), or
  // -1 on error.
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) const;
  // Writes all n bytes at offset; false on any error or short write.
  bool WriteAt(uint64_t offset, const void* buf, size_t n);
  // Current length, or -1 on error.
  int64_t Size() const;
  bool Status(FileStatus* status) const;
  bool Truncate(uint64_t length);
  bool Sync();

 private:
  UniqueFd fd_;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_FILE_H_
