#include "report/report_run.h"

#include <cstring>

#include "base/fixed_text.h"
#include "centre/ipport_config.h"
#include "report/machine_counts.h"
#include "versioncfg/version_config.h"

namespace ostrel {

MACHINE_REPORT BuildMachineReport(const SiblingVersions& versions) {
  MACHINE_REPORT report{};
  const MachineCounts counts = ReadMachineCounts();
  report.machines = counts.machines;
  report.online_clients = counts.online_clients;
  report.online_machines = counts.online_machines;
  SetFixedText(report.product_code, kProductCode);
  report.library_build = kLibraryBuild;
  report.card_interface_build = versions.card_interface_build;
  report.pellion_build = versions.pellion_build;
  report.norvex_read = versions.norvex_read;
  report.gathered = 1;
  VersionConfig config;
  report.report_value = static_cast<int32_t>(config->machine_report_value);
  return report;
}

int SendMachineReport(const CentreTimeouts& timeouts) {
  MACHINE_REPORT report = BuildMachineReport(ProcessSiblingVersions());
  return SendReportToCentre(&report, sizeof report, kPacketVersion, timeouts);
}

int SendReportToCentre(void* report, int length, uint8_t packet_version,
                       const CentreTimeouts& timeouts) {
  // Whole fields and a terminator: a bar ID longer than the report's field
  // is cut to it, a host of any length the configuration holds is kept.
  char bar_id[sizeof(IPPORT_CONFIG::bar_id) + 1] = {};
  char host[sizeof(IPPORT_CONFIG::centre_host) + 1] = {};
  int port;
  {
    CIpPortConfig config;
    config.GetBarId(bar_id, sizeof bar_id);
    config.GetCenterHost(host, sizeof host);
    port = config.GetCenterPort();
  }
  if (bar_id[0] == '\0' || host[0] == '\0') return 0;
  // Both builds' reports begin with the 11-byte bar ID field.
  char field[sizeof(MACHINE_REPORT::bar_id)];
  SetFixedText(field, bar_id);
  std::memcpy(report, field, sizeof field);

  CCenterClient client(timeouts, packet_version);
  int result = 0;
  if (client.Connect(host, port) && client.RqSendMachineInfo(report, length)) {
    result = client.RcvSendMachineInfo();
  }
  client.Close();
  return result;
}

}  // namespace ostrel
