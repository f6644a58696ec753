// ostrel-tool version FILE...: the version data of PE files as the machine
// report reads it, one JSON object a line.
#include <cstdio>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "command.h"
#include "json_text.h"
#include "platform/version_info.h"

namespace ostrel::tool {

namespace {

int RunVersion(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fprintf(stderr, "usage: ostrel-tool version FILE...\n");
    return 2;
  }
  int status = 0;
  for (const std::string& file : args) {
    platform::FileVersionInfo info;
    if (!platform::GetFileVersion(file, &info)) {
      std::printf("{\"file\":%s,\"error\":\"no version data\"}\n", JsonString(file).c_str());
      status = 1;
      continue;
    }
    std::printf(
        "{\"file\":%s,\"version\":%s,\"product_name\":%s,\"private_build\":%s,"
        "\"private_build_number\":%d}\n",
        JsonString(file).c_str(), JsonString(info.version).c_str(),
        GbkJson(info.product_name).c_str(), GbkJson(info.private_build).c_str(),
        DecimalValue(info.private_build));
  }
  return status;
}

}  // namespace

OSTREL_TOOL_COMMAND(version, "version", "version FILE...  (version data of PE files, as JSON)",
                    RunVersion);

}  // namespace ostrel::tool
