#include "upload/trigger_loop.h"

#include "centre/ipport_config.h"

namespace ostrel {

void RunEveryPeriod(const StopSignal& stop, int64_t period_ms, const TriggeredRun& run) {
  // The whole host field and a terminator, so that no host is cut short.
  char host[sizeof(IPPORT_CONFIG::centre_host) + 1] = {};
  int port;
  {
    CIpPortConfig config;
    config.GetCenterHost(host, sizeof host);
    port = config.GetCenterPort();
  }
  const UploadObserver until_stopped = [&stop](const UploadProgress&) { return !stop.raised(); };
  while (!stop.WaitFor(period_ms)) run(host, port, until_stopped);
}

}  // namespace ostrel
