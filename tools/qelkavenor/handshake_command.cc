// qelkavenor handshake: one handshake with the configured centre.
#include <cstdio>

#include "command.h"
#include "configured_centre.h"

namespace ostrel::host {
namespace {

int RunHandshake(const Library& library, const std::vector<std::string>& args) {
  auto hand_shake = library.Get<int (*)(const char*, int)>("QelHandShake");
  if (!args.empty() || hand_shake == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor handshake\n");
    return 2;
  }
  Centre centre;
  // ConfiguredCentre has already printed why there is no centre host, so this only ends with
  // status 1 and never calls the library.
  if (!ConfiguredCentre("handshake", &centre)) return 1;
  const int result = hand_shake(centre.host.c_str(), centre.port);
  std::printf("handshake with %s:%d: %s\n", centre.host.c_str(), centre.port,
              result == 1 ? "accepted" : "failed");
  // Only a result of 1 counts as accepted; any other value prints "failed" and exits 1.
  return result == 1 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(handshake, "handshake", "handshake  (with the configured centre)", RunHandshake);

}  // namespace ostrel::host
