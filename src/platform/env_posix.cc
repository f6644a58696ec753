#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>

#include "platform/env.h"
#include "platform/system_call.h"
#include "platform/unique_fd.h"

namespace ostrel::platform {

namespace {

constexpr char kDefaultSystemRoot[] = "/var/lib/ostrel";

std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The path of the running executable; empty when /proc is unavailable. It
// can't change while the process runs, so it is read once (the log store
// asks for the host directory at every call); the buffer is never destroyed,
// so threads still running at exit can use it.
std::string ExecutablePath() {
  static char path[4096];
  static std::once_flag once;
  std::call_once(once, [] {
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) n = 0;
    std::string_view read(path, static_cast<size_t>(n));
    // The kernel marks an executable replaced while running; its name is still ours.
    constexpr std::string_view kDeleted = " (deleted)";
    if (read.ends_with(kDeleted)) n -= static_cast<ssize_t>(kDeleted.size());
    path[n] = '\0';
  });
  return path;
}

}  // namespace

std::string SystemRoot() {
  const char* root = std::getenv("OSTREL_ROOT");
  if (root == nullptr || *root == '\0') return kDefaultSystemRoot;
  return StripTrailingSlashes(root);
}

std::string HostDirectory() {
  const char* dir = std::getenv("OSTREL_HOST_DIR");
  if (dir != nullptr && *dir != '\0') return StripTrailingSlashes(dir);
  return ExecutableDirectory();
}

std::string ExecutableDirectory() {
  std::string exe = ExecutablePath();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return exe.substr(0, slash);
}

std::string HostExecutableName() {
  std::string exe = ExecutablePath();
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (dir.empty()) return std::string(name);
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 || IsDirectory(path);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  // Each level in turn; another process creating the same level at the same
  // time is fine, since CreateDirectory accepts an existing directory.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') continue;
    CreateDirectory(path.substr(0, slash));
  }
  return CreateDirectory(path);
}

bool ReadFile(const std::string& path, std::string* contents) {
  contents->clear();
  UniqueFd fd(
      RetryOnEintr(FaultKind::kFile, [&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd.valid()) return false;
  char buf[16384];
  for (;;) {
    ssize_t n = RetryOnEintr(FaultKind::kFile, [&] { return read(fd.get(), buf, sizeof(buf)); });
    if (n == 0) return true;
    if (n < 0) {
      contents->clear();
      return false;
    }
    contents->append(buf, static_cast<size_t>(n));
  }
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

void SleepMilliseconds(int64_t ms) {
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::string CreateUniqueFile(const std::string& dir, std::string_view prefix) {
  // Like GetTempFileName: up to four hex digits, starting from a value that
  // differs between processes and calls, trying each in turn.
  static std::atomic<uint32_t> counter{0};
  uint32_t start = static_cast<uint32_t>(time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 4) ^
                   counter.fetch_add(7919);
  for (uint32_t i = 0; i < 0x10000; ++i) {
    uint32_t unique = (start + i) & 0xFFFF;
    if (unique == 0) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "%X.tmp", unique);
    std::string path = JoinPath(dir, std::string(prefix) + name);
    UniqueFd fd(RetryOnEintr(FaultKind::kFile, [&] {
      return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }));
    if (fd.valid()) return path;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

}  // namespace ostrel::platform
