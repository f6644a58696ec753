// A registration client's site for upload tests: its own system root and
// host directory, an address configuration with a bar ID, records appended
// to today's plain daily log the way the registration client appends them,
// and what centre-sim's log says it received.
#ifndef OSTREL_TESTS_UPLOAD_UPLOAD_SITE_H_
#define OSTREL_TESTS_UPLOAD_UPLOAD_SITE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/id_log.h"
#include "testing/temp_site.h"

namespace ostrel::testing {

inline constexpr char kBarId[] = "3201020001";

class UploadSite {
 public:
  UploadSite();

  const TempSite& temp() const { return site_; }
  // Today's (or yesterday's) plain daily log.
  static std::string DailyLog(int day_offset = 0);

  // A record whose card number is CardNumber(n).
  static ID_LOG_RECORD MakeRecord(int n);
  static std::string CardNumber(int n);
  // Appends MakeRecord(first) ... MakeRecord(first + count - 1) to the log.
  static void AppendRecords(int first, int count, int day_offset = 0);
  static void AppendRecord(const ID_LOG_RECORD& record, int day_offset = 0);

  static uint32_t UploadPointer(int day_offset = 0);
  // Records of the log behind its upload read pointer.
  static int ReadCount(int day_offset = 0);
  // The status bytes in the status log, in order ("1", "2").
  std::vector<std::string> StatusLog() const;

 private:
  TempSite site_;
};

// A record line as centre-sim logged it: the connection it came on and the
// card number it carried.
struct ReceivedLine {
  int connection = 0;
  std::string card;
  int fields = 0;
  std::string log_line;
};
std::vector<ReceivedLine> ReceivedLines(const std::vector<std::string>& log);
// The log lines that contain `text`.
int CountLog(const std::vector<std::string>& log, const std::string& text);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_UPLOAD_UPLOAD_SITE_H_
