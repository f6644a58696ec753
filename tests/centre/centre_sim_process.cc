/*
 * Runs centre-sim as a child process with its stdout piped back. A reader thread splits that
 * output into lines under the mutex and wakes waiters through the condition variable. The
 * constructor blocks until the "listening on" line and takes the port from it. The destructor
 * sends SIGTERM and reaps the child, then joins the reader, which ends when the pipe reaches end
 * of file.
 */
#include "centre_sim_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace ostrel::testing {

CentreSimProcess::CentreSimProcess(const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  // argv points into args, which outlive the execv call because the constructor holds them.
  std::vector<char*> argv{const_cast<char*>(CENTRE_SIM_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execv(CENTRE_SIM_PATH, argv.data());
    // Reached only if execv fails; no port line then comes, so port_ stays 0 and the check below
    // fails.
    _exit(127);
  }
  // The parent drops its write end so the pipe reaches end of file once the child's copy closes,
  // which ends ReadLog.
  close(out[1]);
  reader_ = std::thread(&CentreSimProcess::ReadLog, this, out[0]);
  std::string first = WaitForLine("listening on");
  // Text after the last colon is the port: a line ending ":40123" gives 40123.
  size_t colon = first.rfind(':');
  if (colon != std::string::npos)
    port_ = static_cast<uint16_t>(std::atoi(first.c_str() + colon + 1));
  EXPECT_NE(port_, 0) << "centre-sim did not report its port";
}

CentreSimProcess::~CentreSimProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

void CentreSimProcess::ReadLog(int fd) {
  std::string partial;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    partial.append(buffer, static_cast<size_t>(n));
    std::lock_guard<std::mutex> lock(mutex_);
    // A trailing piece with no newline stays in partial and is never stored, even at end of
    // output.
    for (size_t eol; (eol = partial.find('\n')) != std::string::npos;) {
      lines_.push_back(partial.substr(0, eol));
      partial.erase(0, eol + 1);
    }
    changed_.notify_all();
  }
  close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

std::vector<std::string> CentreSimProcess::WaitForLines(const std::string& text, size_t count,
                                                        int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<std::string> found;
  // Each wake rescans all stored lines, so found holds every match, possibly more than count;
  // ended_ ends the wait early when the child's output closes.
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    found.clear();
    for (const std::string& line : lines_) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found.size() >= count || ended_;
  });
  return found;
}

std::string CentreSimProcess::WaitForLine(const std::string& text, int timeout_ms) {
  std::vector<std::string> found = WaitForLines(text, 1, timeout_ms);
  return found.empty() ? "" : found[0];
}

}  // namespace ostrel::testing
