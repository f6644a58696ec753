// qelkavenor's operator commands. Each lives in a *_command.cc file of its
// own and registers itself with a static QELKAVENOR_COMMAND.
#ifndef OSTREL_TOOLS_QELKAVENOR_COMMAND_H_
#define OSTREL_TOOLS_QELKAVENOR_COMMAND_H_

#include <string>
#include <vector>

#include "platform/dynamic_library.h"

namespace ostrel::host {

// The loaded library, as the registration client reaches it: by its
// exported names.
class Library {
 public:
  explicit Library(const platform::DynamicLibrary* module) : module_(module) {}
  // The export, or null when the library lacks it.
  void* Symbol(const char* name) const { return module_->Symbol(name); }
  template <typename Function>
  Function Get(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

 private:
  const platform::DynamicLibrary* module_;
};

// Arguments after the command's name. Returns the exit status (0 success).
using CommandFunction = int (*)(const Library& library, const std::vector<std::string>& args);

struct Command {
  const char* name;   // first word, e.g. "upload"
  const char* usage;  // one line, e.g. "upload HOST PORT"
  CommandFunction run;
};

class CommandRegistrar {
 public:
  explicit CommandRegistrar(const Command& command);
};

const std::vector<Command>& Commands();

}  // namespace ostrel::host

#define QELKAVENOR_COMMAND(id, name, usage, fn) \
  static const ::ostrel::host::CommandRegistrar qelkavenor_command_##id({name, usage, fn})

#endif  // OSTREL_TOOLS_QELKAVENOR_COMMAND_H_
