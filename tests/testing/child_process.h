// A real child process for tests: a forked body or an executed program, with
// its standard input and output connected to the test.
#ifndef OSTREL_TESTS_TESTING_CHILD_PROCESS_H_
#define OSTREL_TESTS_TESTING_CHILD_PROCESS_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace ostrel::testing {

class ChildProcess {
 public:
  // Forks; the child runs `body` and ends with its result as exit status,
  // without this process's clean-up. Only the forking thread lives on in the
  // child, so fork before starting threads of the test's own.
  explicit ChildProcess(const std::function<int()>& body);
  // Executes `argv[0]` (a path) with the arguments.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // One line of the child's output, without its newline; false at the end of
  // the output or after `timeout_ms`.
  bool ReadLine(std::string* line, int timeout_ms = 10000);
  // Everything it writes until it closes its output.
  std::string ReadAll(int timeout_ms = 30000);
  // Writes `text` to the child's input.
  void Write(const std::string& text);
  // Closes the child's input.
  void CloseInput();

  void Signal(int signal);
  // Exit status, or 128 + signal number; -1 when the wait failed. Waits at
  // most `timeout_ms`, then kills the child and returns -1.
  int Wait(int timeout_ms = 30000);

 private:
  void Start(const std::function<void()>& in_child);

  pid_t pid_ = -1;
  int in_ = -1;   // our end of the child's input
  int out_ = -1;  // our end of the child's output
  std::string buffer_;
};

// The names of the threads of a process (/proc/<pid>/task/*/comm).
std::vector<std::string> ThreadNames(pid_t pid);

// How many threads a process has once `expected` is reached or `timeout_ms`
// has passed. A joined thread stays listed for a moment while the kernel
// finishes its exit, so a count taken at once may still include it.
size_t SettledThreadCount(pid_t pid, size_t expected, int timeout_ms = 2000);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_CHILD_PROCESS_H_
