#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/program_start.h"

namespace ostrel::platform {

bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                  const std::string& working_dir) {
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // The middle process ends at once, so the program is adopted by init and
  // no zombie waits on the caller.
  const pid_t middle = fork();
  if (middle < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (middle == 0) {
    close(report[0]);
    setsid();
    const pid_t program = fork();
    if (program == 0) {
      if (!working_dir.empty() && chdir(working_dir.c_str()) != 0) {
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
      }
      execv(path.c_str(), argv.data());
      const int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    _exit(program < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes at the exec; an error number arrives when it failed.
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace ostrel::platform
