// ostrel-tool's sub-commands. Each lives in a *_command.cc file of its own
// and registers itself with a static OSTREL_TOOL_COMMAND.
#ifndef OSTREL_TOOLS_OSTREL_TOOL_COMMAND_H_
#define OSTREL_TOOLS_OSTREL_TOOL_COMMAND_H_

#include <string>
#include <vector>

namespace ostrel::tool {

// Arguments after the command's name. Returns the exit status.
using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;   // first word, e.g. "idlog"
  const char* usage;  // one line, e.g. "idlog dump FILE"
  CommandFunction run;
};

class CommandRegistrar {
 public:
  explicit CommandRegistrar(const Command& command);
};

const std::vector<Command>& Commands();

}  // namespace ostrel::tool

#define OSTREL_TOOL_COMMAND(id, name, usage, fn) \
  static const ::ostrel::tool::CommandRegistrar ostrel_tool_command_##id({name, usage, fn})

#endif  // OSTREL_TOOLS_OSTREL_TOOL_COMMAND_H_
