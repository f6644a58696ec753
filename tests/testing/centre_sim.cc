/*
 * Runs a server program as a child process whose standard output feeds a reader thread, which
 * splits it into lines under a mutex and wakes waiters through a condition variable. The
 * constructor forks and executes the program, starts the reader, and waits for a line containing
 * "listening on" before it reads the port from the first line. Every waiting method blocks on the
 * same condition until enough matching lines exist, the output ends, or the time runs out. The
 * destructor kills the child before joining the reader, because the reader stops only once the
 * pipe's write end is closed.
 */
#include "testing/centre_sim.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace ostrel::testing {

CentreSim::CentreSim(const std::vector<std::string>& args, uint16_t port)
    : CentreSim(CENTRE_SIM_PATH, args, port) {}

CentreSim::CentreSim(const std::string& program, const std::vector<std::string>& args,
                     uint16_t port) {
  std::vector<std::string> all = {program, "--port", std::to_string(port)};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 makes a copy without that
  // flag, so only stdout stays open in it. If this fails, pid_ stays -1 and port_ stays 0.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails; _exit skips the forked copy's atexit handlers and static
    // destructors.
    _exit(127);
  }
  // The parent's copy of the write end must be closed, or the reader would never see end of file
  // after the child dies.
  close(out[1]);
  if (pid_ < 0) {
    close(out[0]);
    return;
  }
  reader_ = std::thread(&CentreSim::ReadLog, this, out[0]);
  if (!WaitFor("listening on", 1)) return;
  const std::string first = Lines().front();
  port_ = static_cast<uint16_t>(std::atoi(first.c_str() + first.rfind(':') + 1));
}

CentreSim::~CentreSim() {
  Kill();
  if (reader_.joinable()) reader_.join();
}

void CentreSim::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaping the child before clearing pid_ makes later Kill calls and the destructor do nothing.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void CentreSim::ReadLog(int fd) {
  std::string partial;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    partial.append(buffer, static_cast<size_t>(n));
    std::lock_guard<std::mutex> lock(mutex_);
    // A line without its newline stays in partial until more bytes arrive, and a last unterminated
    // line is never added to lines_.
    for (size_t eol; (eol = partial.find('\n')) != std::string::npos;) {
      lines_.push_back(partial.substr(0, eol));
      partial.erase(0, eol + 1);
    }
    changed_.notify_all();
  }
  close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  // ended_ lets waiters stop early once no more lines can come.
  ended_ = true;
  changed_.notify_all();
}

std::vector<std::string> CentreSim::Lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

int CentreSim::CountLocked(const std::string& text) const {
  int n = 0;
  for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
  return n;
}

bool CentreSim::WaitFor(const std::string& text, int count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return CountLocked(text) >= count || ended_;
  }) && CountLocked(text) >= count;
}

std::vector<std::string> CentreSim::WaitForLines(const std::string& text, size_t count,
                                                 int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<std::string> found;
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    found.clear();
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found.size() >= count || ended_;
  });
  // After a time-out or the end of output, found holds the matches from the last check of the
  // predicate, which may be fewer than count.
  return found;
}

std::string CentreSim::WaitForLine(const std::string& text, int timeout_ms) {
  std::vector<std::string> found = WaitForLines(text, 1, timeout_ms);
  return found.empty() ? "" : found[0];
}

}  // namespace ostrel::testing
