// ostrel-tool: the operator's tool. Every sub-command registers itself.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"

namespace ostrel::tool {

// A function-local static is built on first use, so the registrars' static initializers in the
// other files can add to it whatever order they run in.
static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

CommandRegistrar::CommandRegistrar(const Command& command) { Registry().push_back(command); }

const std::vector<Command>& Commands() { return Registry(); }

}  // namespace ostrel::tool

static int Usage(FILE* out) {
  std::fprintf(out, "usage: ostrel-tool COMMAND ...\n");
  // Commands are listed in the order they registered, which follows static initialization.
  for (const auto& c : ostrel::tool::Commands()) std::fprintf(out, "  ostrel-tool %s\n", c.usage);
  // Explicit help goes to stdout and exits 0; misuse goes to stderr and exits 2.
  return out == stdout ? 0 : 2;
}

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  if (std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0)
    return Usage(stdout);
  // The args drop the program name and the command word.
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : ostrel::tool::Commands()) {
    // The first registered command with a matching name runs, and its return value becomes the
    // exit status.
    if (std::strcmp(c.name, argv[1]) == 0) return c.run(args);
  }
  std::fprintf(stderr, "ostrel-tool: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
