// qelkavenor auditip: the hardware-audit server address dialog
// (ShowSetAuditIP_idlog).
#include <cstdio>

#include "command.h"

namespace ostrel::host {
namespace {

// Exit status is 2 for any argument or a library without ShowSetAuditIP_idlog, 0 when the dialog
// returns 1, and 1 for any other result.
int RunAuditIp(const Library& library, const std::vector<std::string>& args) {
  auto show = library.Get<int (*)()>("ShowSetAuditIP_idlog");
  if (!args.empty() || show == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor auditip\n");
    return 2;
  }
  const int result = show();
  // Only 1 and 2 have meanings of their own, so any other value, such as 0 or -1, is reported as a
  // dialog that could not be shown.
  const char* meaning = result == 1   ? "confirmed; the address is stored"
                        : result == 2 ? "cancelled, or the server did not answer"
                                      : "the dialog could not be shown";
  std::printf("auditip: %d (%s)\n", result, meaning);
  return result == 1 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(auditip, "auditip", "auditip  (the hardware-audit server address dialog)",
                   RunAuditIp);

}  // namespace ostrel::host
