#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/system_call.h"
#include "platform/text_file.h"
#include "platform/unique_fd.h"

namespace ostrel::platform {

namespace {

// An exclusive flock on a directory, for as long as it lives. Locks belong to
// the open file, so two threads of one process exclude each other as well.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& dir)
      : fd_(RetryOnEintr(FaultKind::kFile,
                         [&] { return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })) {
    if (fd_.valid() &&
        RetryOnEintr(FaultKind::kLock, [&] { return flock(fd_.get(), LOCK_EX); }) != 0) {
      fd_.reset();
    }
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;  // closing releases the lock
};

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool RewriteFile(const std::string& path, bool create,
                 const std::function<bool(std::string* contents)>& edit) {
  DirectoryLock lock(DirectoryOf(path));
  if (!lock.held()) return false;
  std::string contents;
  if (!ReadFile(path, &contents)) {
    if (!create || PathExists(path)) return false;
    contents.clear();
  }
  if (!edit(&contents)) return false;
  return WriteFileAtomic(path, contents).ok();
}

}  // namespace ostrel::platform
