// The child's side of a ChildProcess conversation: one line at a time on its
// standard output and input.
#ifndef OSTREL_TESTS_PLATFORM_CHILD_LINES_H_
#define OSTREL_TESTS_PLATFORM_CHILD_LINES_H_

#include <cstdio>
#include <string>

namespace ostrel::testing {

inline void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The next line from the parent without its newline; empty at end of input.
inline std::string Hear() {
  char buf[256];
  if (std::fgets(buf, sizeof(buf), stdin) == nullptr) return std::string();
  std::string line(buf);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_PLATFORM_CHILD_LINES_H_
