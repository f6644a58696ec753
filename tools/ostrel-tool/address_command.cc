// ostrel-tool address: shows and edits the address configuration
// "ipportconfig.ini" of the host directory.
//
//   address show
//   address set FIELD=VALUE ...   bar_id, centre_host, centre_port, audit_ip,
//                                 audit_port (texts in UTF-8)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "centre/ipport_config.h"
#include "command.h"
#include "field_text.h"
#include "platform/socket.h"

namespace ostrel::tool {
namespace {

int Show() {
  CIpPortConfig config;
  const bool loaded = config.Load() == 1;
  char text[64] = {};
  std::printf("file         %s%s\n", CIpPortConfig::FilePath().c_str(),
              loaded ? "" : " (missing or damaged: defaults)");
  config.GetBarId(text, sizeof text);
  std::printf("bar_id       %s\n", tools::DisplayText(text).c_str());
  text[0] = '\0';
  config.GetCenterHost(text, sizeof text);
  std::printf("centre_host  %s\n", tools::DisplayText(text).c_str());
  std::printf("centre_port  %d\n", config.GetCenterPort());
  text[0] = '\0';
  config.GetAuditIp(text, sizeof text);
  std::printf("audit_ip     %s\n", text);
  std::printf("audit_port   %d\n", config.GetAuditPort());
  return 0;
}

// Copies a checked text into a field, zero-padded.
template <size_t N>
void Store(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
}

bool ParsePort(const std::string& text, int32_t* port) {
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *port = std::atoi(text.c_str());
  return *port <= 65535;
}

// Applies one FIELD=VALUE to the record; on failure, what is wrong.
std::optional<std::string> Assign(IPPORT_CONFIG* record, const std::string& field,
                                  const std::string& value) {
  std::string why;
  if (field == "bar_id" || field == "centre_host") {
    // The bar ID may fill its field; the host keeps a terminator, since the
    // product's other programs read it as a text.
    const bool bar = field == "bar_id";
    const std::optional<std::string> gbk =
        tools::FieldText(value, bar ? sizeof record->bar_id : sizeof record->centre_host - 1, &why);
    if (!gbk) return why;
    if (bar) {
      Store(record->bar_id, *gbk);
    } else {
      Store(record->centre_host, *gbk);
    }
  } else if (field == "audit_ip") {
    uint32_t address;
    if (value.size() >= sizeof record->audit_ip || !platform::ParseIpv4(value.c_str(), &address)) {
      return std::string("a dotted IPv4 address");
    }
    Store(record->audit_ip, value);
  } else if (field == "centre_port" || field == "audit_port") {
    int32_t port;
    if (!ParsePort(value, &port)) return std::string("a port from 0 to 65535");
    (field == "centre_port" ? record->centre_port : record->audit_port) = port;
  } else {
    return std::string("no such field (bar_id, centre_host, centre_port, audit_ip, audit_port)");
  }
  return std::nullopt;
}

// Every assignment is checked before the file is written once, so a bad one
// changes nothing.
int Set(const std::vector<std::string>& assignments) {
  CIpPortConfig config;
  for (const std::string& a : assignments) {
    const size_t eq = a.find('=');
    const std::string field = a.substr(0, eq);
    if (eq == std::string::npos) {
      std::fprintf(stderr, "ostrel-tool address: %s: FIELD=VALUE expected\n", field.c_str());
      return 2;
    }
    if (const std::optional<std::string> why =
            Assign(config.mutable_record(), field, a.substr(eq + 1))) {
      std::fprintf(stderr, "ostrel-tool address: %s: %s\n", field.c_str(), why->c_str());
      return 2;
    }
  }
  if (config.Save() != 1) {
    std::fprintf(stderr, "ostrel-tool address: cannot write %s\n",
                 CIpPortConfig::FilePath().c_str());
    return 1;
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
