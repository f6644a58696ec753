// The centre of the address configuration, as the registration client
// reads it beside itself.
#ifndef OSTREL_TOOLS_QELKAVENOR_CONFIGURED_CENTRE_H_
#define OSTREL_TOOLS_QELKAVENOR_CONFIGURED_CENTRE_H_

#include <string>

#include "centre/ipport_config.h"

namespace ostrel::host {

struct Centre {
  std::string host;
  int port = 0;
};

inline Centre ConfiguredCentre() {
  CIpPortConfig config;
  char host[sizeof(IPPORT_CONFIG::centre_host) + 1] = {};
  config.GetCenterHost(host, sizeof host);
  return {host, config.GetCenterPort()};
}

}  // namespace ostrel::host

#endif  // OSTREL_TOOLS_QELKAVENOR_CONFIGURED_CENTRE_H_
