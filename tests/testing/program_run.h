// Runs a program of the tree as the operator would, and keeps what it said.
#ifndef OSTREL_TESTS_TESTING_PROGRAM_RUN_H_
#define OSTREL_TESTS_TESTING_PROGRAM_RUN_H_

#include <string>
#include <utility>
#include <vector>

namespace ostrel::testing {

struct ProgramRun {
  int status = -1;     // as ChildProcess::Wait reports it
  std::string output;  // standard output and error, interleaved
};

// Runs `argv` (argv[0] a path) to its end with `env` added to this process's
// environment, within `timeout_ms`.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env = {},
                      int timeout_ms = 60000);

// Makes `dir` a gconv folder whose GBK converter module cannot be loaded;
// with GCONV_PATH pointing at it, iconv_open for GBK fails in a program.
void MakeBrokenGbkConverter(const std::string& dir);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_TESTING_PROGRAM_RUN_H_
