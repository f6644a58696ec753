// qelkavenor upload [--progress]: one upload to the configured centre, and
// what it achieved: what the centre confirmed and what was set aside, as the
// library reports the run, and the logs' counts as any host reads them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "command.h"
#include "configured_centre.h"
#include "ostrel/ostrel.h"
#include "platform/stop_request.h"

namespace ostrel::host {
namespace {

using CountFunction = int (*)(int);

// Totals of records and uploaded records across the logs that exist.
struct Counts {
  int records = 0;
  int uploaded = 0;
};

// Today's and yesterday's logs together; a missing log counts nothing.
Counts Sum(CountFunction records, CountFunction uploaded) {
  Counts sum;
  // Day -1 and day 0 are the two logs. For example, records(-1) = -1 skips yesterday, and
  // records(0) = 5 with uploaded(0) = 3 gives {5, 3}; a negative uploaded count is clamped to 0.
  for (int day : {-1, 0}) {
    const int n = records(day);
    if (n < 0) continue;
    sum.records += n;
    sum.uploaded += std::max(0, uploaded(day));
  }
  return sum;
}

// One line that rewrites itself on a terminal; elsewhere a line per tenth.
class ProgressLine {
 public:
  // A total of 0 turns Show into a no-op, which is how RunUploadCommand disables progress without
  // --progress.
  explicit ProgressLine(int total)
      : total_(total), terminal_(platform::StandardOutputIsTerminal()) {}

  void Show(int done) {
    if (total_ <= 0) return;
    // With total 50 and done 12, tenth is 2 and the bar fills 12*40/50 = 9 of 40 cells.
    const int tenth = done * 10 / total_;
    if (terminal_) {
      const int width = 40;
      const int filled = done * width / total_;
      std::printf("\r  [%s%s] %d/%d", std::string(filled, '#').c_str(),
                  std::string(width - filled, '.').c_str(), done, total_);
    } else if (tenth > last_tenth_) {
      std::printf("  %d/%d confirmed\n", done, total_);
    } else {
      return;
    }
    last_tenth_ = tenth;
    std::fflush(stdout);
  }
  void End() {
    // Ends the carriage-return line so later output starts on a fresh line.
    if (terminal_ && total_ > 0) std::printf("\n");
  }

 private:
  const int total_;
  const bool terminal_;
  int last_tenth_ = 0;
};

// The older library has only QelUp: one run, its result and nothing more.
int RunPlainUpload(const Library& library) {
  // Reached only when OstrelUpload is missing and no arguments were given. The host is copied into
  // a writable NUL-terminated buffer because QelUp takes char*.
  auto up = library.Get<int (*)(char*, int)>("QelUp");
  if (up == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor upload [--progress]\n");
    return 2;
  }
  Centre centre;
  if (!ConfiguredCentre("upload", &centre)) return 1;
  std::vector<char> host(centre.host.begin(), centre.host.end());
  host.push_back('\0');
  const int result = up(host.data(), centre.port);
  std::printf("QelUp returned %d\n", result);
  return result == 1 ? 0 : 1;
}

int RunUploadCommand(const Library& library, const std::vector<std::string>& args) {
  auto up = library.Get<int (*)(char*, int, OstrelUploadReport*)>("OstrelUpload");
  if (up == nullptr && args.empty()) return RunPlainUpload(library);
  auto records = library.Get<CountFunction>("GetQelIdLogCount");
  auto uploaded = library.Get<CountFunction>("GetQelIdLogReadCount");
  const bool progress = args.size() == 1 && args[0] == "--progress";
  // Fails with usage when any argument other than a lone --progress is given, or when any of the
  // three functions is missing.
  if ((!args.empty() && !progress) || up == nullptr || records == nullptr || uploaded == nullptr) {
    std::fprintf(stderr, "usage: qelkavenor upload [--progress]\n");
    return 2;
  }
  Centre centre;
  if (!ConfiguredCentre("upload", &centre)) return 1;
  const Counts before = Sum(records, uploaded);
  // Before the run; for example 12 records with 9 uploaded gives 3 unread, which is also the
  // progress total.
  const int unread = before.records - before.uploaded;
  std::printf("uploading %d unread record%s to %s:%d\n", unread, unread == 1 ? "" : "s",
              centre.host.c_str(), centre.port);
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::vector<char> host(centre.host.begin(), centre.host.end());
  host.push_back('\0');
  OstrelUploadReport report{};
  // The upload runs on its own thread while this thread polls the log counts every 20 ms. host,
  // centre and report are captured by reference and outlive the task because run.get() is called
  // before they go out of scope.
  auto run = std::async(std::launch::async, [&] { return up(host.data(), centre.port, &report); });
  ProgressLine line(progress ? unread : 0);
  while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    // Progress is the growth of the uploaded count since the run started, not what the centre
    // confirmed.
    line.Show(Sum(records, uploaded).uploaded - before.uploaded);
  }
  // get() waits for the task to finish, so report is read only after the upload has finished
  // writing it.
  const int result = run.get();
  const Counts after = Sum(records, uploaded);
  line.Show(after.uploaded - before.uploaded);
  line.End();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("QelUp returned %d: %s\n", result,
              result == 1 ? "every record sent was confirmed, the end acknowledged"
                          : "the run did not complete (no connection, a refused handshake or "
                            "record, a damaged log, or no acknowledgement)");
  // The read pointers also move past what was set aside: only the run
  // knows what the centre confirmed.
  std::printf("confirmed this run: %d in %.2f s; unread now: %d of %d\n", report.confirmed, seconds,
              after.records - after.uploaded, after.records);
  // Printed when any of the three counters is positive; damaged logs also get their own line
  // below.
  if (report.skipped + report.damaged_frames + report.damaged_logs > 0) {
    std::printf(
        "set aside, not sent: %d damaged frame%s (copied beside the log, see the trace), %d "
        "record%s without a card number\n",
        report.damaged_frames, report.damaged_frames == 1 ? "" : "s", report.skipped,
        report.skipped == 1 ? "" : "s");
  }
  if (report.damaged_logs > 0) {
    std::printf("not read: %d log%s with a damaged header (see the trace)\n", report.damaged_logs,
                report.damaged_logs == 1 ? "" : "s");
  }
  return result == 1 ? 0 : 1;
}

}  // namespace

QELKAVENOR_COMMAND(upload, "upload", "upload [--progress]  (one upload to the configured centre)",
                   RunUploadCommand);

}  // namespace ostrel::host
