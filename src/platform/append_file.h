// A shared text file that only grows, kept open between entries. Several
// processes append to it at once: each entry goes to the file's end in one
// write, which a local file system never interleaves with another's.
#ifndef OSTREL_PLATFORM_APPEND_FILE_H_
#define OSTREL_PLATFORM_APPEND_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace ostrel::platform {

// One caller at a time.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Appends `entry` to the regular file at `path`, created when absent. The
  // file held open serves as long as `path` names it; once `path` names
  // another file, or none (removed or renamed away), that is opened instead.
  // False when it can't be opened or the entry was not written whole.
  bool Append(const std::string& path, std::string_view entry);

  void Close();

 private:
  bool Open(const std::string& path);
  // True when `path` names the open file.
  bool Names(const std::string& path) const;

  UniqueFd fd_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_APPEND_FILE_H_
