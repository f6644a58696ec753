// qelkavenor logoff CARD IP [--left] [options]: a card holder logs off a
// client machine; with --left, the log-off of a machine the card has left.
#include <string>
#include <vector>

#include "event_command.h"

namespace ostrel::host {
namespace {

int RunLogOff(const Library& library, const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  uint8_t kind = 0;
  for (const std::string& arg : args) {
    if (arg == "--left") {
      kind = 2;
    } else {
      rest.push_back(arg);
    }
  }
  return RunEventCommand(library, rest, kind, "logoff");
}

}  // namespace

QELKAVENOR_COMMAND(logoff, "logoff", "logoff CARD IP [--left] [options]  (a card holder logs off)",
                   RunLogOff);

}  // namespace ostrel::host
