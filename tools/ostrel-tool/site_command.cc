// ostrel-tool site init DIR: a fresh host folder with the product's default
// files. A file already there is kept.
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "platform/env.h"
#include "versioncfg/version_config.h"
#include "versioncfg/version_file.h"

namespace ostrel::tool {

namespace {

struct DefaultFile {
  const char* name;
  bool (*write)(const std::string& path);
};

bool WriteDefaultVersionConfig(const std::string& path) {
  VersionConfigRecord record;
  SetVersionDefaults(&record);
  return WriteVersionFile(path, &record).ok();
}

// One line per default file of the host folder.
const DefaultFile kDefaultFiles[] = {
    {kVersionFileName, WriteDefaultVersionConfig},
};

int SiteInit(const std::string& dir) {
  if (!platform::CreateDirectories(dir)) {
    std::fprintf(stderr, "ostrel-tool: cannot create %s\n", dir.c_str());
    return 1;
  }
  int status = 0;
  for (const DefaultFile& file : kDefaultFiles) {
    std::string path = platform::JoinPath(dir, file.name);
    if (platform::PathExists(path)) {
      std::printf("kept    %s\n", path.c_str());
    } else if (file.write(path)) {
      std::printf("created %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "ostrel-tool: cannot write %s\n", path.c_str());
      status = 1;
    }
  }
  return status;
}

int SiteCommand(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "init") {
    std::fprintf(stderr, "usage: ostrel-tool site init DIR\n");
    return 2;
  }
  return SiteInit(args[1]);
}

}  // namespace

OSTREL_TOOL_COMMAND(site, "site", "site init DIR  (a host folder with default files)", SiteCommand);

}  // namespace ostrel::tool
