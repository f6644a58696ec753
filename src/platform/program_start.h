// Starting another program and leaving it to run on its own (ShellExecute's
// "open" of an executable).
#ifndef OSTREL_PLATFORM_PROGRAM_START_H_
#define OSTREL_PLATFORM_PROGRAM_START_H_

#include <string>
#include <vector>

namespace ostrel::platform {

// Runs the program at `path` with `args` (args[0] is what it sees as its own
// name) in `working_dir`. The program is not a child the caller must wait
// for. True when it was started; false when `path` cannot be run.
bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                  const std::string& working_dir);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_PROGRAM_START_H_
