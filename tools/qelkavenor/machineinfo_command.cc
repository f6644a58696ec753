// qelkavenor machineinfo MACHINES CLIENTS ONLINE: stores the cafe's machine
// counts for the machine report, as the registration client does.
#include <charconv>
#include <cstdio>
#include <string>

#include "command.h"

namespace ostrel::host {
namespace {

// Accepts only a whole decimal int with an optional leading minus: "12" gives 12, while "", "12x",
// "+3" or a value beyond int range is refused.
bool ParseCount(const std::string& text, int* value) {
  const char* last = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), last, *value);
  return error == std::errc() && stop == last && !text.empty();
}

int RunMachineInfo(const Library& library, const std::vector<std::string>& args) {
  auto write = library.Get<int (*)(int, int, int)>("QelWriteMachineInfo");
  int counts[3] = {};
  bool ok = args.size() == 3 && write != nullptr;
  // The loop stops at the first bad count, and ok is already false when the argument count or the
  // export is wrong, so args is never indexed past its end.
  for (size_t i = 0; ok && i < 3; ++i) ok = ParseCount(args[i], &counts[i]);
  if (!ok) {
    std::fprintf(stderr, "usage: qelkavenor machineinfo MACHINES CLIENTS ONLINE (integers)\n");
    return 2;
  }
  // The counts go to the library in the order typed: machines, online clients, online machines.
  const int result = write(counts[0], counts[1], counts[2]);
  std::printf("machines %d  online clients %d  online machines %d: %d\n", counts[0], counts[1],
              counts[2], result);
  // The raw result is printed whatever it is, but only 1 gives exit status 0.
  return result == 1 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(machineinfo, "machineinfo",
                   "machineinfo MACHINES CLIENTS ONLINE  (counts for the machine report)",
                   RunMachineInfo);

}  // namespace ostrel::host
