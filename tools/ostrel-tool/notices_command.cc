// ostrel-tool notices: the notice file "notifyinfo.dat".
//
//   notices show FILE        bar information, shown count and every notice,
//                            as JSON (texts as UTF-8)
//   notices ack FILE [N]     sets the shown count to N (default: every
//                            notice), as the notice dialog does
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "command.h"
#include "hwaudit/notice_file.h"
#include "json_text.h"
#include "platform/env.h"

namespace ostrel::tool {
namespace {

constexpr char kUsage[] = "usage: ostrel-tool notices show FILE | notices ack FILE [COUNT]\n";

int Show(const std::string& path) {
  // A missing file gets its own message, separate from one that exists but fails to open.
  if (!platform::PathExists(path)) {
    std::fprintf(stderr, "ostrel-tool notices: %s does not exist\n", path.c_str());
    return 1;
  }
  CNoticeFile file;
  if (!file.Open(false, path)) {
    std::fprintf(stderr, "ostrel-tool notices: cannot open %s\n", path.c_str());
    return 1;
  }
  BAR_INFO info{};
  std::string out = "{\"file\":" + JsonString(path);
  // A result of 1 means the bar information was read; otherwise "bar" is null and the notices are
  // still listed.
  if (file.ReadBarInfo(&info) == 1) {
    out += ",\"bar\":{\"bar_id\":" + GbkJson(FixedText(info.bar_id)) +
           ",\"cafe_name\":" + GbkJson(FixedText(info.cafe_name)) +
           ",\"centre_ip\":" + GbkJson(FixedText(info.centre_ip)) +
           ",\"centre_port\":" + std::to_string(info.centre_port) + "}";
  } else {
    out += ",\"bar\":null";
  }
  const uint32_t count = file.GetCount();
  out += ",\"shown\":" + std::to_string(file.GetShownCount()) +
         ",\"count\":" + std::to_string(count) + ",\"notices\":[";
  // The loop stops at the first notice that cannot be read, so the list can be shorter than the
  // "count" printed.
  for (uint32_t i = 0; i < count; ++i) {
    NOTICE_RECORD n;
    if (file.ReadNotice(i, &n) != 1) break;
    out += std::string(i > 0 ? "," : "") + "{\"publisher\":" + GbkJson(FixedText(n.publisher)) +
           ",\"title\":" + GbkJson(FixedText(n.title)) + ",\"time\":" + GbkJson(FixedText(n.time)) +
           "}";
  }
  std::printf("%s]}\n", out.c_str());
  return 0;
}

int Ack(const std::string& path, const std::vector<std::string>& args) {
  CNoticeFile file;
  if (!file.Open(true, path)) {
    std::fprintf(stderr, "ostrel-tool notices: cannot open %s for writing\n", path.c_str());
    return 1;
  }
  // With no COUNT, every notice the file reports is marked as shown.
  uint32_t count = file.GetCount();
  if (!args.empty()) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(args[0].c_str(), &end, 10);
    // strtoull would accept a leading '-' by wrapping it, so that is rejected explicitly, along
    // with empty text, trailing characters and values above UINT32_MAX. Leading blanks and '+'
    // still pass.
    if (args[0].empty() || *end != '\0' || args[0][0] == '-' || n > UINT32_MAX) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    count = static_cast<uint32_t>(n);
  }
  // The count is passed on as given, without being compared with GetCount.
  if (file.SetShownCount(count) != 1) {
    std::fprintf(stderr, "ostrel-tool notices: cannot write %s\n", path.c_str());
    return 1;
  }
  // The total is read again from the file after the write.
  std::printf("shown count of %s: %u of %u notices\n", path.c_str(), count, file.GetCount());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "show") return Show(args[1]);
  // Everything after FILE, at most one word, goes to Ack as its optional COUNT.
  if ((args.size() == 2 || args.size() == 3) && args[0] == "ack") {
    return Ack(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

OSTREL_TOOL_COMMAND(notices, "notices", "notices show FILE | notices ack FILE [COUNT]", Run);

}  // namespace ostrel::tool
