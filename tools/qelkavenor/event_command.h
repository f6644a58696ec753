// What "logon" and "logoff" share: the event record built from the command
// line, handed to the library as the registration client hands it over, and
// appended to the plain daily log through the exported store class.
#ifndef OSTREL_TOOLS_QELKAVENOR_EVENT_COMMAND_H_
#define OSTREL_TOOLS_QELKAVENOR_EVENT_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "command.h"

namespace ostrel::host {

// Options of both commands, after CARD and IP.
inline constexpr char kEventOptions[] =
    "[--machine NAME] [--user NAME] [--cert-number N] [--cert-type N] [--card-kind N] "
    "[--company TEXT] [--reg6 TEXT] [--time 'YYYY-MM-DD hh:mm:ss']";

// Runs the command `name` for one event of `kind` (1 log-on, 0 log-off, 2
// log-off of a machine the card left). The exit status.
int RunEventCommand(const Library& library, const std::vector<std::string>& args, uint8_t kind,
                    const char* name);

}  // namespace ostrel::host

#endif  // OSTREL_TOOLS_QELKAVENOR_EVENT_COMMAND_H_
