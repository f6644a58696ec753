// The centre of the address configuration, as the registration client
// reads it beside itself.
#ifndef OSTREL_TOOLS_QELKAVENOR_CONFIGURED_CENTRE_H_
#define OSTREL_TOOLS_QELKAVENOR_CONFIGURED_CENTRE_H_

#include <cstdio>
#include <string>

#include "centre/ipport_config.h"

namespace ostrel::host {

struct Centre {
  std::string host;
  int port = 0;
};

// False, with a message naming `command` on stderr, when the address
// configuration names no centre host: there is nobody to talk to, and an
// empty host would only fail later with a message that names nothing.
inline bool ConfiguredCentre(const char* command, Centre* centre) {
  CIpPortConfig config;
  char host[sizeof(IPPORT_CONFIG::centre_host) + 1] = {};
  config.GetCenterHost(host, sizeof host);
  if (host[0] == '\0') {
    std::fprintf(stderr,
                 "qelkavenor %s: no centre host in the address configuration %s "
                 "(set one with: ostrel-tool address set centre_host=HOST)\n",
                 command, CIpPortConfig::FilePath().c_str());
    return false;
  }
  *centre = {host, config.GetCenterPort()};
  return true;
}

}  // namespace ostrel::host

#endif  // OSTREL_TOOLS_QELKAVENOR_CONFIGURED_CENTRE_H_
