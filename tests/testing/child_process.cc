/*
 * Forks a child whose stdin and stdout are joined to two pipes, so a test can feed it input, read
 * its output line by line with time-outs, signal it and collect its exit status. Both constructors
 * go through Start and differ only in what the child runs: a function whose result becomes the
 * exit status, or execv of a program. The parent keeps one end of each pipe and holds output bytes
 * in buffer_ until a whole line is there. The free functions count a process's threads from /proc
 * and poll until that count settles.
 */
#include "testing/child_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace ostrel::testing {

ChildProcess::ChildProcess(const std::function<int()>& body) {
  // Capturing body by reference holds because the lambda runs inside Start, before the constructor
  // returns.
  Start([&body] {
    int status = body();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit does not flush stdio, so without these flushes output the body printed but left
    // buffered would be lost.
    _exit(status);
  });
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  Start([&argv] {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  });
}

void ChildProcess::Start(const std::function<void()>& in_child) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  // Flushing every stream before fork keeps text the parent buffered from being written a second
  // time by the child.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    in_child();
    // Both in_child lambdas end in _exit or execv, so this line is reached only if one of them
    // returns.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  // A child that stops reading must not kill the test with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

bool ChildProcess::ReadLine(std::string* line, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t eol = buffer_.find('\n');
    if (eol != std::string::npos) {
      *line = buffer_.substr(0, eol);
      buffer_.erase(0, eol + 1);
      return true;
    }
    if (out_ < 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd = {out_, POLLIN, 0};
    // A time-out or an interrupted poll goes back to the top, where the deadline check ends the
    // loop.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof(buf));
    // At end of file or on a read error our end is closed, and later calls return only the lines
    // still buffered.
    if (n <= 0) {
      close(out_);
      out_ = -1;
      continue;
    }
    buffer_.append(buf, static_cast<size_t>(n));
  }
}

std::string ChildProcess::ReadAll(int timeout_ms) {
  std::string all, line;
  while (ReadLine(&line, timeout_ms)) all += line + "\n";
  // Bytes after the last newline are returned too, without a newline added.
  all += buffer_;
  buffer_.clear();
  return all;
}

void ChildProcess::Write(const std::string& text) {
  if (in_ >= 0) {
    ssize_t ignored = write(in_, text.data(), text.size());
    (void)ignored;
  }
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::Wait(int timeout_ms) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // A failed waitpid and a passed deadline both kill and reap the child, so no zombie is left
    // and the destructor has nothing more to do.
    if (done < 0 || std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  // A child killed by SIGKILL (signal 9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> ThreadNames(pid_t pid) {
  std::vector<std::string> names;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = opendir(dir.c_str());
  if (tasks == nullptr) return names;
  while (dirent* entry = readdir(tasks)) {
    // Skips the "." and ".." entries; every other entry is the directory of one thread.
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(dir + "/" + entry->d_name + "/comm");
    std::string name;
    // A thread that exits between readdir and the open leaves the stream failed, so it is skipped.
    if (std::getline(comm, name)) names.push_back(name);
  }
  closedir(tasks);
  return names;
}

size_t SettledThreadCount(pid_t pid, size_t expected, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  size_t count = ThreadNames(pid).size();
  // Counts again every millisecond; after the deadline the last count is returned, even if it is
  // not expected.
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = ThreadNames(pid).size();
  }
  return count;
}

}  // namespace ostrel::testing
