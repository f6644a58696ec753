// A program run as a child of this process and spoken to through one
// two-way channel on its standard input and output. Writing to a child that
// has gone fails instead of raising SIGPIPE in the host.
#ifndef OSTREL_PLATFORM_CHILD_PROGRAM_H_
#define OSTREL_PLATFORM_CHILD_PROGRAM_H_

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

class ChildProgram {
 public:
  enum class Read { kLine, kTimeout, kClosed };

  ChildProgram() = default;
  ~ChildProgram() { Kill(); }  // a child still running is ended and reaped
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Runs the program at `path` with `args` (args[0] its own name). False
  // when it cannot be run.
  bool Start(const std::string& path, const std::vector<std::string>& args);
  bool running() const { return pid_ > 0; }
  int pid() const { return pid_; }

  // Writes `data` whole; false when the child's end is closed.
  bool Write(std::string_view data);
  // One line of the child's output, without its newline. A line longer than
  // `max_line` bytes is cut there (the rest of it is dropped).
  Read ReadLine(std::string* line, int timeout_ms, size_t max_line);

  // Closes the channel, gives the child `grace_ms` to end, then kills it;
  // it is reaped either way.
  void End(int grace_ms);
  void Kill() { End(0); }

 private:
  int pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
  bool skipping_ = false;  // inside the dropped rest of an overlong line
};

// The directory of the module (library or executable) that holds this code,
// without a trailing slash; "." when it cannot be told.
std::string ModuleDirectory();

bool IsExecutable(const std::string& path);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_CHILD_PROGRAM_H_
