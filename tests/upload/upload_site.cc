/*
 * Helpers for upload tests: a TempSite with a bar ID set, records made from a number and appended
 * to daily logs through CQelKavenorIDLog, the upload pointer read from a log's header, the read
 * count, and parsers for the status log and centre-sim's log lines. Records are numbered so that
 * each card number, and so each line centre-sim logs, can be matched back to the record that
 * produced it.
 */
#include "upload_site.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "centre/ipport_config.h"
#include "platform/file.h"
#include "platform/local_time.h"

namespace ostrel::testing {

// site_ is constructed before this body runs, so the bar ID goes into the temporary site's
// configuration; SetBarId reports success as 1.
UploadSite::UploadSite() {
  CIpPortConfig config;
  EXPECT_EQ(config.SetBarId(kBarId), 1);
}

std::string UploadSite::DailyLog(int day_offset) {
  // Zero-filled so that a failed name lookup returns an empty path.
  char name[4096] = {};
  EXPECT_EQ(
      CQelKavenorIDLog::GetLogFileName(name, sizeof name, day_offset, kPlainDailyLog, nullptr, 0),
      1);
  return name;
}

std::string UploadSite::CardNumber(int n) {
  char text[16];
  // Zero-padded to ten digits: 7 gives "0000000007".
  std::snprintf(text, sizeof text, "%010d", n);
  return text;
}

ID_LOG_RECORD UploadSite::MakeRecord(int n) {
  ID_LOG_RECORD r{};
  // The last octet n % 250 + 1 stays in 1..250 for any non-negative n.
  const unsigned char ip[4] = {192, 168, 0, static_cast<unsigned char>(n % 250 + 1)};
  std::memcpy(&r.client_ip, ip, sizeof ip);
  std::snprintf(r.machine_name, sizeof r.machine_name, "PC%03d", n % 1000);
  std::snprintf(r.user_name, sizeof r.user_name, "\xd5\xc5\xc8\xfd%d", n);  // 张三
  std::snprintf(r.cert_number, sizeof r.cert_number, "11010119900101%04d", n % 10000);
  r.cert_type = 11;
  // Copies the ten digits without a terminator; the value-initialised record keeps the bytes after
  // them zero.
  std::memcpy(r.card_number, CardNumber(n).c_str(), 10);
  r.card_kind = 1;
  std::strcpy(r.reg_text1, "Company");
  std::strcpy(r.reg_text2, "Company");
  std::strcpy(r.reg_text5, "Company");
  // Consecutive records alternate between event kinds 0 and 1.
  r.event_kind = n % 2;
  const platform::LocalTime t = platform::ToLocalTime(platform::NowSeconds());
  std::snprintf(r.event_time, sizeof r.event_time, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month,
                t.day, t.hour, t.minute, t.second);
  r.billing_code = 3;
  return r;
}

void UploadSite::AppendRecord(const ID_LOG_RECORD& record, int day_offset) {
  CQelKavenorIDLog store;
  ASSERT_EQ(store.WriteNewLogEx(DailyLog(day_offset).c_str(), &record, sizeof record), 1);
}

void UploadSite::AppendRecords(int first, int count, int day_offset) {
  CQelKavenorIDLog store;
  const std::string log = DailyLog(day_offset);
  // One store and one path serve all records; a failed ASSERT returns from this helper only, so
  // the calling test goes on.
  for (int n = first; n < first + count; ++n) {
    const ID_LOG_RECORD record = MakeRecord(n);
    ASSERT_EQ(store.WriteNewLogEx(log.c_str(), &record, sizeof record), 1);
  }
}

uint32_t UploadSite::UploadPointer(int day_offset) {
  platform::File file;
  ID_HEAD_LOG head{};
  if (!file.Open(DailyLog(day_offset), platform::File::Mode::kRead) ||
      file.ReadAt(0, &head, sizeof head) != static_cast<int64_t>(sizeof head)) {
    // On failure the zeroed header makes the result 0.
    ADD_FAILURE() << "no daily log header";
  }
  return head.upload_pointer;
}

int UploadSite::ReadCount(int day_offset) { return CQelKavenorIDLog().GetReadCount(day_offset); }

std::vector<std::string> UploadSite::StatusLog() const {
  std::ifstream in(site_.host_dir() + "/voktcity.hds", std::ios::binary);
  std::vector<std::string> statuses;
  for (std::string line; std::getline(in, line);) {
    // Lines ending in CRLF lose the CR so the status compares as plain text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Keeps the text after the last space; a line with no space gives npos + 1, which wraps to 0,
    // so the whole line is kept. A missing file gives an empty vector.
    statuses.push_back(line.substr(line.rfind(' ') + 1));
  }
  return statuses;
}

std::vector<ReceivedLine> ReceivedLines(const std::vector<std::string>& log) {
  // Group 1 is the connection number, group 2 the field count and group 3 the card; lines without
  // " uplog ", such as handshake or upend lines, are skipped.
  static const std::regex uplog(R"re(^\[(\d+)\] uplog .* fields=(\d+) .*\bcard="([^"]*)")re");
  std::vector<ReceivedLine> lines;
  for (const std::string& l : log) {
    std::smatch m;
    if (!std::regex_search(l, m, uplog)) continue;
    lines.push_back({std::stoi(m[1]), m[3], std::stoi(m[2]), l});
  }
  return lines;
}

int CountLog(const std::vector<std::string>& log, const std::string& text) {
  int n = 0;
  // Each line counts at most once, however often it contains the text.
  for (const std::string& l : log) n += l.find(text) != std::string::npos;
  return n;
}

}  // namespace ostrel::testing
