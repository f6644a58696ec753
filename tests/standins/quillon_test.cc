/*
 * These tests cover CQuillon, which appends one line per Write to a named file in the host folder.
 * Each line is a local date and time, a space, the status digit and CRLF. Lines from separate
 * objects accumulate in order. Lines from threads writing at once stay whole. A file that cannot
 * be opened makes Write return false.
 */
#include "quillon/quillon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_site.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(QuillonTest, EachStatusIsOneDatedLineInTheHostDirectory) {
  ostrel::testing::TempSite site;
  {
    // The first object is destroyed before the second writes, so the second line is appended
    // rather than replacing the first.
    CQuillon log("voktcity.hds");
    EXPECT_TRUE(log.Write(1));
  }
  CQuillon log("voktcity.hds");
  EXPECT_TRUE(log.Write(2));
  const std::string text = ReadAll(site.host_dir() + "/voktcity.hds");
  const std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} (\d)\r\n)");
  std::vector<std::string> statuses;
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    statuses.push_back((*it)[1]);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"1", "2"}));
  // The sample line is used only for its length of 23 bytes, so the file holds exactly the two
  // lines.
  EXPECT_EQ(text.size(), 2 * std::string("2026-01-01 00:00:00 1\r\n").size());
}

// Four threads each write 200 times through a new object every time. Each line split at '\n' must
// be a complete dated line ending in '\r', and 4 × 200 gives 800 lines.
TEST(QuillonTest, LinesOfConcurrentWritersNeverMix) {
  ostrel::testing::TempSite site;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i)
        CQuillon("voktcity.hds").Write(static_cast<unsigned char>(t + 1));
    });
  }
  for (auto& w : writers) w.join();
  std::istringstream in(ReadAll(site.host_dir() + "/voktcity.hds"));
  std::string l;
  int lines = 0;
  const std::regex whole(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} [1-4]\r)");
  while (std::getline(in, l)) {
    EXPECT_TRUE(std::regex_match(l, whole)) << l;
    ++lines;
  }
  EXPECT_EQ(lines, 800);
}

TEST(QuillonTest, AFileThatCannotBeWrittenIsReported) {
  ostrel::testing::TempSite site;
  EXPECT_FALSE(CQuillon("missing-dir/voktcity.hds").Write(1));
  // An empty name fails just like a missing directory.
  EXPECT_FALSE(CQuillon("").Write(1));
}

}  // namespace
