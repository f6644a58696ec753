// What the fake plug-in modules use to tell a test what they received: each
// call appends one line to <system root>/fakes/<module>.log, the fields
// separated by tabs and written as the exact bytes received (the system's
// texts never hold a tab or a line feed).
#ifndef OSTREL_TESTS_FAKES_RELAY_FAKE_MODULE_LOG_H_
#define OSTREL_TESTS_FAKES_RELAY_FAKE_MODULE_LOG_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace ostrel::testing {

inline void AppendFakeModuleLog(const char* module, const std::string& line) {
  const char* root = std::getenv("OSTREL_ROOT");
  if (root == nullptr) return;
  std::string dir = std::string(root) + "/fakes";
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/" + module + ".log";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  std::string text = line + "\n";
  // One write per line keeps the lines of concurrent callers whole.
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
  close(fd);
}

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_FAKES_RELAY_FAKE_MODULE_LOG_H_
