// qelkavenor portcheck HOST PORT: whether anything accepts connections there.
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "field_text.h"

namespace ostrel::host {
namespace {

int RunPortCheck(const Library& library, const std::vector<std::string>& args) {
  auto check = library.Get<int (*)(const char*, int, char*, int)>("CheckSpecifyCommPort");
  if (args.size() != 2 || check == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor portcheck HOST PORT\n");
    return 2;
  }
  // The buffer is zeroed and the library is given one byte less than its size, so the last byte
  // stays a terminator whatever it writes within that limit.
  char message[256] = {};
  // atoi gives 0 for a PORT that is not a number, and the check is still made with that port.
  const int result =
      check(args[0].c_str(), std::atoi(args[1].c_str()), message, sizeof message - 1);
  std::printf("%s:%s: %s\n", args[0].c_str(), args[1].c_str(), tools::DisplayText(message).c_str());
  // The message is printed in every case, but only a result of 1 exits 0.
  return result == 1 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(portcheck, "portcheck", "portcheck HOST PORT  (can a connection be made)",
                   RunPortCheck);

}  // namespace ostrel::host
