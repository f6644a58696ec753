#include "testing/program_run.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/env.h"
#include "testing/child_process.h"

namespace ostrel::testing {

ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env, int timeout_ms) {
  ChildProcess child([&] {
    dup2(1, 2);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    return 127;
  });
  ProgramRun run;
  run.output = child.ReadAll(timeout_ms);
  run.status = child.Wait(timeout_ms);
  return run;
}

void MakeBrokenGbkConverter(const std::string& dir) {
  // The module named for GBK does not exist: glibc finds the entry, then
  // fails to load it, as with a damaged or missing gconv module.
  platform::CreateDirectories(dir);
  platform::WriteFileAtomic(platform::JoinPath(dir, "gconv-modules"),
                            "module\tGBK//\t\tINTERNAL\tNO-SUCH-MODULE\t1\n"
                            "module\tINTERNAL\tGBK//\t\tNO-SUCH-MODULE\t1\n");
}

}  // namespace ostrel::testing
