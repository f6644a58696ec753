// Whole-file replacement. The new contents go to a temporary file in the
// target's folder, synced, then renamed over the target. The temporary is
// unnamed (O_TMPFILE) until just before the rename, so a writer killed while
// writing leaves nothing; where the file system has no unnamed files it is
// "<name>.<pid>.<n>.tmp" from the start. Either way its writer holds an flock
// on it while it lives, and every writer first removes the temporaries of
// its target that nobody holds: those of dead writers.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/env.h"
#include "platform/system_call.h"
#include "platform/unique_fd.h"

namespace ostrel::platform {

namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "<base>.<digits>.<digits>.tmp": what this writer, and earlier versions of
// it, name a temporary of `base`.
bool IsTemporaryOf(std::string_view name, std::string_view base) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= base.size() + 1 + kSuffix.size() || !name.starts_with(base) ||
      name[base.size()] != '.' || !name.ends_with(kSuffix)) {
    return false;
  }
  std::string_view middle = name.substr(base.size() + 1);
  middle.remove_suffix(kSuffix.size());
  const size_t dot = middle.find('.');
  return dot != std::string_view::npos && IsDigits(middle.substr(0, dot)) &&
         IsDigits(middle.substr(dot + 1));
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries of `base` that no live writer holds locked.
void RemoveAbandonedTemporaries(int dir, std::string_view base) {
  UniqueFd listing_fd(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* listing = listing_fd.valid() ? fdopendir(listing_fd.get()) : nullptr;
  if (listing == nullptr) return;
  listing_fd.release();  // closedir closes it
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (!IsTemporaryOf(name, base)) continue;
    UniqueFd fd(RetryOnEintr(FaultKind::kFile, [&] {
      return openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }));
    if (!fd.valid()) continue;
    if (RetryOnEintr(FaultKind::kLock, [&] { return flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) {
      continue;  // its writer lives
    }
    // Only while the name still stands for the file that was locked.
    struct stat held, named;
    if (fstat(fd.get(), &held) == 0 && fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, named)) {
      unlinkat(dir, name, 0);
    }
  }
  closedir(listing);
}

std::string TemporaryName(std::string_view base) {
  static std::atomic<uint64_t> counter{0};
  char suffix[64];
  std::snprintf(suffix, sizeof(suffix), ".%ld.%llu.tmp", static_cast<long>(getpid()),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  return std::string(base) + suffix;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = RetryOnEintr(FaultKind::kFile, [&] { return write(fd, data.data(), data.size()); });
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool LockTemporary(int fd) {
  return RetryOnEintr(FaultKind::kLock, [&] { return flock(fd, LOCK_EX); }) == 0;
}

// An unnamed temporary in `dir`, locked; invalid where the file system has
// none (or refuses it for another reason: a named one is tried then).
UniqueFd OpenUnnamedTemporary(int dir) {
  if (fault_internal::g_no_unnamed_files.load(std::memory_order_relaxed)) return UniqueFd();
  UniqueFd fd(RetryOnEintr(
      FaultKind::kFile, [&] { return openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }));
  if (fd.valid() && !LockTemporary(fd.get())) fd.reset();
  return fd;
}

// A named temporary of `base` in `dir`, locked; `name` receives its name.
// Another writer's clean-up may take a new file between its creation and
// its lock, so a file found unlinked once locked is given up for another.
UniqueFd OpenNamedTemporary(int dir, std::string_view base, std::string* name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    *name = TemporaryName(base);
    UniqueFd fd(RetryOnEintr(FaultKind::kFile, [&] {
      return openat(dir, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return fd;
    }
    if (!LockTemporary(fd.get())) {
      const int error = errno;
      unlinkat(dir, name->c_str(), 0);
      errno = error;
      return UniqueFd();
    }
    struct stat st;
    if (fstat(fd.get(), &st) == 0 && st.st_nlink > 0) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

// Gives the unnamed file `fd` the name `name` in `dir`. Linking by the
// descriptor itself (AT_EMPTY_PATH) needs a privilege; its /proc entry does not.
bool LinkUnnamed(int fd, int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return RetryOnEintr(FaultKind::kFile, [&] {
           return linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW);
         }) == 0;
}

Status Failed(const char* what, const std::string& path) {
  return Status::SystemError(errno, std::string(what) + " " + path);
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view contents) {
  const size_t slash = path.rfind('/');
  const std::string dir_path =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  UniqueFd dir(RetryOnEintr(FaultKind::kFile, [&] {
    return open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }));
  if (!dir.valid()) return Failed("open folder of", path);
  RemoveAbandonedTemporaries(dir.get(), base);

  std::string temp;
  UniqueFd fd = OpenUnnamedTemporary(dir.get());
  const bool unnamed = fd.valid();
  if (!unnamed) fd = OpenNamedTemporary(dir.get(), base, &temp);
  if (!fd.valid()) return Failed("create temporary for", path);
  // Drops the named temporary on every failure below.
  auto fail = [&](const char* what) {
    Status status = Failed(what, path);
    if (!temp.empty()) unlinkat(dir.get(), temp.c_str(), 0);
    return status;
  };

  // The replacement keeps the permissions of the file it replaces.
  struct stat st;
  if (fstatat(dir.get(), base.c_str(), &st, 0) == 0) fchmod(fd.get(), st.st_mode & 07777);
  if (!WriteAll(fd.get(), contents)) return fail("write");
  // The data must be on disk before the rename, or a crash could leave the
  // new name pointing at an empty file.
  if (RetryOnEintr(FaultKind::kFile, [&] { return fsync(fd.get()); }) != 0) return fail("sync");
  if (unnamed) {
    temp = TemporaryName(base);
    if (!LinkUnnamed(fd.get(), dir.get(), temp)) {
      temp.clear();  // nothing was named
      return fail("link");
    }
  }
  if (RetryOnEintr(FaultKind::kFile, [&] {
        return renameat(dir.get(), temp.c_str(), dir.get(), base.c_str());
      }) != 0) {
    return fail("rename");
  }
  return Status();
}

}  // namespace ostrel::platform
