// ostrel-tool address: shows and edits the address configuration
// "ipportconfig.ini" of the host directory.
//
//   address show
//   address set FIELD=VALUE ...   bar_id, centre_host, centre_port, audit_ip,
//                                 audit_port (texts in UTF-8)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "centre/ipport_config.h"
#include "command.h"
#include "platform/encoding.h"

namespace ostrel::tool {
namespace {

int Show() {
  CIpPortConfig config;
  const bool loaded = config.Load() == 1;
  char text[64] = {};
  std::printf("file         %s%s\n", CIpPortConfig::FilePath().c_str(),
              loaded ? "" : " (missing or damaged: defaults)");
  config.GetBarId(text, sizeof text);
  std::printf("bar_id       %s\n", platform::GbkToUtf8(text).c_str());
  text[0] = '\0';
  config.GetCenterHost(text, sizeof text);
  std::printf("centre_host  %s\n", platform::GbkToUtf8(text).c_str());
  std::printf("centre_port  %d\n", config.GetCenterPort());
  text[0] = '\0';
  config.GetAuditIp(text, sizeof text);
  std::printf("audit_ip     %s\n", text);
  std::printf("audit_port   %d\n", config.GetAuditPort());
  return 0;
}

int Set(const std::vector<std::string>& assignments) {
  CIpPortConfig config;
  for (const std::string& a : assignments) {
    const size_t eq = a.find('=');
    const std::string field = a.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : a.substr(eq + 1);
    const std::string gbk = platform::Utf8ToGbk(value);
    int saved = 0;
    if (eq == std::string::npos) {
      saved = -1;
    } else if (field == "bar_id") {
      saved = config.SetBarId(gbk.c_str());
    } else if (field == "centre_host") {
      saved = config.SetCenterHost(gbk.c_str());
    } else if (field == "centre_port") {
      config.mutable_record()->centre_port = std::atoi(value.c_str());
      saved = config.Save();
    } else if (field == "audit_ip") {
      saved = config.SetAuditIp(value.c_str());
    } else if (field == "audit_port") {
      saved = config.SetAuditPort(std::atoi(value.c_str()));
    } else {
      saved = -1;
    }
    if (saved == -1) {
      std::fprintf(stderr, "ostrel-tool address: bad assignment '%s'\n", a.c_str());
      return 2;
    }
    if (saved != 1) {
      std::fprintf(stderr, "ostrel-tool address: cannot write %s\n",
                   CIpPortConfig::FilePath().c_str());
      return 1;
    }
  }
  return Show();
}

int RunAddress(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "show") return Show();
  if (args.size() >= 2 && args[0] == "set") return Set({args.begin() + 1, args.end()});
  std::fprintf(stderr,
               "usage: ostrel-tool address show\n"
               "       ostrel-tool address set FIELD=VALUE ...  (bar_id, centre_host, "
               "centre_port, audit_ip, audit_port)\n");
  return 2;
}

}  // namespace

OSTREL_TOOL_COMMAND(address, "address", "address show | address set FIELD=VALUE ...", RunAddress);

}  // namespace ostrel::tool
