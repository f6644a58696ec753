#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory.h"
#include "platform/system_call.h"

namespace ostrel::platform {

namespace {

// Constant-initialised, and its destruction does nothing, so loaders that
// run at exit still find it; nothing is left behind when the library unloads.
std::mutex& CurrentDirectoryMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool ListDirectory(const std::string& dir, const std::string& prefix,
                   std::vector<DirectoryEntry>* entries) {
  entries->clear();
  int fd = RetryOnEintr(FaultKind::kFile,
                        [&] { return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return false;
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    close(fd);
    return false;
  }
  while (dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    entries->push_back({name, S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_mtim.tv_sec)});
  }
  closedir(listing);
  return true;
}

bool CreatePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CurrentDirectoryScope::CurrentDirectoryScope(const std::string& dir)
    : lock_(CurrentDirectoryMutex()) {
  saved_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (chdir(dir.c_str()) != 0) {
    // Left where it was; the load that follows reports what it misses.
  }
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
  if (saved_ >= 0) {
    if (fchdir(saved_) != 0) {
      // The old directory is gone; nothing better to return to.
    }
    close(saved_);
  }
}

}  // namespace ostrel::platform
