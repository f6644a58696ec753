// notify: a stand-in for the product's notice viewer. The notice dialog
// starts it in the host directory as
//   notify qelkavenor ip=CENTRE port=PORT barid=BARID
// It lists its arguments and the notices of "notifyinfo.dat" there, on its
// output and appended to "notify.log" beside it, and ends.
#include <cstdio>
#include <string>

#include "base/fixed_text.h"
#include "field_text.h"
#include "hwaudit/notice_file.h"

int main(int argc, char** argv) {
  using ostrel::FixedText;
  using ostrel::tools::DisplayText;
  std::string out = "notify:";
  // Its command line as started, its own name first.
  for (int i = 0; i < argc; ++i) out += std::string(" ") + argv[i];
  out += "\n";
  ostrel::CNoticeFile file;
  if (file.Open(false, ostrel::kNoticeFileName)) {
    ostrel::BAR_INFO info{};
    if (file.ReadBarInfo(&info) == 1) {
      out += "bar " + DisplayText(FixedText(info.bar_id)) + " " +
             DisplayText(FixedText(info.cafe_name)) + " centre " + FixedText(info.centre_ip) + ":" +
             std::to_string(info.centre_port) + "\n";
    }
    const uint32_t count = file.GetCount();
    out += std::to_string(count) + " notices, " + std::to_string(file.GetShownCount()) +
           " acknowledged\n";
    for (uint32_t i = 0; i < count; ++i) {
      ostrel::NOTICE_RECORD n;
      if (file.ReadNotice(i, &n) != 1) continue;
      out += "notice " + std::to_string(i + 1) + ": " + DisplayText(FixedText(n.title)) + " (" +
             DisplayText(FixedText(n.publisher)) + ", " + DisplayText(FixedText(n.time)) + ")\n";
    }
  } else {
    out += "no notifyinfo.dat here\n";
  }
  std::fputs(out.c_str(), stdout);
  if (FILE* log = std::fopen("notify.log", "a")) {
    std::fputs(out.c_str(), log);
    std::fclose(log);
  }
  return 0;
}
