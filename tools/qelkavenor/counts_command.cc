// qelkavenor counts: records and uploaded records of today and yesterday.
#include <cstdio>

#include "command.h"

namespace ostrel::host {
namespace {

int RunCounts(const Library& library, const std::vector<std::string>& args) {
  auto records = library.Get<int (*)(int)>("GetQelIdLogCount");
  auto uploaded = library.Get<int (*)(int)>("GetQelIdLogReadCount");
  if (!args.empty() || records == nullptr || uploaded == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor counts\n");
    return 2;
  }
  // Day 0 stands for today and -1 for yesterday, and each is passed unchanged to both exports.
  for (int day : {0, -1}) {
    const char* name = day == 0 ? "today" : "yesterday";
    const int n = records(day);
    // A negative record count means that day has no log, and then the uploaded count is not asked
    // for at all.
    if (n < 0) {
      std::printf("%-10s no log\n", name);
    } else {
      std::printf("%-10s records %d  uploaded %d\n", name, n, uploaded(day));
    }
  }
  // The status is success whatever the counts are, once both exports exist and no arguments were
  // given.
  return 0;
}

}  // namespace

QELKAVENOR_COMMAND(counts, "counts", "counts  (records and uploaded records, today and yesterday)",
                   RunCounts);

}  // namespace ostrel::host
