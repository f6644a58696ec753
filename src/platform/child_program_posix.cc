/*
 * Spawns a child whose stdin and stdout are both one end of a Unix socket pair, keeping the other
 * end in fd_. Write sends on it with MSG_NOSIGNAL, and ReadLine buffers what arrives and hands out
 * lines, with skipping_ for the tail of a cut line. End closes the socket, waits, then kills and
 * reaps the child; Start calls Kill first, so any earlier child ends before a new one starts.
 */
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/child_program.h"

extern char** environ;

namespace ostrel::platform {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool ChildProgram::Start(const std::string& path, const std::vector<std::string>& args) {
  Kill();
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies: only they reach the child.
  posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The host may ignore or block signals; the child starts with the defaults.
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  sigaddset(&signals, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies, so this end is closed here; otherwise recv would never see
  // end-of-file after the child exits.
  close(ends[1]);
  if (error != 0) {
    close(ends[0]);
    return false;
  }
  pid_ = pid;
  fd_ = ends[0];
  buffer_.clear();
  closed_ = false;
  skipping_ = false;
  return true;
}

bool ChildProgram::Write(std::string_view data) {
  while (fd_ >= 0 && !data.empty()) {
    const ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return fd_ >= 0;
}

ChildProgram::Read ChildProgram::ReadLine(std::string* line, int timeout_ms, size_t max_line) {
  // One deadline covers the whole call: each poll waits only the time left, so several chunks
  // still finish within timeout_ms.
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    const size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      const bool skipped = skipping_;
      skipping_ = false;
      *line = buffer_.substr(0, newline < max_line ? newline : max_line);
      buffer_.erase(0, newline + 1);
      if (!skipped) return Read::kLine;
      continue;  // the end of a line already handed out cut
    }
    // No newline yet, but more than max_line bytes are buffered. The first max_line bytes go out
    // as a line, and later bytes are dropped until the newline that ends it; with max_line 4 and
    // "abcdefg" buffered, "abcd" is returned.
    if (buffer_.size() > max_line) {
      if (!skipping_) {
        *line = buffer_.substr(0, max_line);
        buffer_.clear();
        skipping_ = true;
        return Read::kLine;
      }
      buffer_.clear();
    }
    if (closed_ || fd_ < 0) return Read::kClosed;
    const int64_t left = deadline - NowMs();
    if (left <= 0) return Read::kTimeout;
    pollfd p = {fd_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    // Any poll error other than EINTR marks the channel closed; complete lines still buffered are
    // handed out before kClosed is reported.
    if (ready < 0 && errno != EINTR) closed_ = true;
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

void ChildProgram::End(int grace_ms) {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (pid_ <= 0) return;
  const int64_t deadline = NowMs() + grace_ms;
  int status = 0;
  pid_t done = 0;
  // Checks every 5 ms until the grace period ends; with grace_ms 0, as Kill passes, it checks
  // once.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && NowMs() < deadline) {
    usleep(5000);
  }
  // Only a child still running gets SIGKILL, and it is then waited for without WNOHANG so it is
  // reaped.
  if (done == 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

std::string ModuleDirectory() {
  Dl_info info;
  // dladdr on this function's own address names the file the code was loaded from.
  if (dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) == 0 || info.dli_fname == nullptr) {
    return ".";
  }
  std::string path = info.dli_fname;
  // An executable's own name may come without its folder.
  if (path.find('/') == std::string::npos) {
    char self[4096];
    // readlink adds no terminating NUL, so n gives the length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    path.assign(self, static_cast<size_t>(n));
  }
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace ostrel::platform
