// qelkavenor verify TEXT: the centre's answer to a check text.
#include <cstdio>

#include "command.h"
#include "configured_centre.h"

namespace ostrel::host {
namespace {

// Exits 0 only when QelVerifyBarID returns 2. It exits 2 unless exactly one TEXT is given and the
// function resolves, and 1 when the centre is not configured or the answer is anything else.
int RunVerify(const Library& library, const std::vector<std::string>& args) {
  auto verify = library.Get<int (*)(const char*, int, const char*)>("QelVerifyBarID");
  if (args.size() != 1 || verify == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor verify TEXT\n");
    return 2;
  }
  Centre centre;
  if (!ConfiguredCentre("verify", &centre)) return 1;
  const int result = verify(centre.host.c_str(), centre.port, args[0].c_str());
  // Indexed by the result; values outside 0..2 print "?".
  static const char* const kMeaning[] = {"no answer, or another answer", "answered Error",
                                         "answered OK"};
  std::printf("verify at %s:%d: %d (%s)\n", centre.host.c_str(), centre.port, result,
              result >= 0 && result <= 2 ? kMeaning[result] : "?");
  return result == 2 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(verify, "verify", "verify TEXT  (the centre checks the text)", RunVerify);

}  // namespace ostrel::host
