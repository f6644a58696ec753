// The notice file: its counts whatever its length, its header made when
// missing, appends from threads and processes that never overlap.
#include "hwaudit/notice_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/fixed_text.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

// Reads the whole file as raw bytes; a missing file reads as "".
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates the file and writes exactly these bytes, so tests can plant files of any chosen
// length.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

NOTICE_RECORD Notice(const std::string& title) {
  NOTICE_RECORD n{};
  SetFixedText(n.title, title);
  SetFixedText(n.publisher, "centre");
  SetFixedText(n.time, "2024-01-02 03:04:05");
  return n;
}

class NoticeFileTest : public ::testing::Test {
 protected:
  std::string path() const { return CNoticeFile::DefaultPath(); }
  testing::TempSite site_;
};

TEST_F(NoticeFileTest, OpeningAMissingFileForWritingGivesItAZeroHeader) {
  CNoticeFile file;
  // A missing file can't be opened for reading, and counts and appends on an unopened file give 0.
  EXPECT_FALSE(file.Open(false));
  EXPECT_EQ(0u, file.GetCount());
  EXPECT_EQ(0, file.AppendNotice(Notice("x")));
  ASSERT_TRUE(file.Open(true));
  EXPECT_EQ(0u, file.GetShownCount());
  EXPECT_EQ(0u, file.GetCount());
  file.Close();
  // Opening for writing creates the 117-byte header, all zeros: 113 bytes of bar information and a
  // 4-byte shown count.
  EXPECT_EQ(std::string(117, '\0'), ReadAll(path()));
}

TEST_F(NoticeFileTest, CountsOnlyWholeNoticesAndReadsNoneBeyond) {
  struct Case {
    size_t length;
    uint32_t count;
  };
  for (const Case& c : {Case{0, 0}, Case{50, 0}, Case{117, 0}, Case{117 + 336, 0},
                        Case{117 + 337, 1}, Case{117 + 337 * 2 + 100, 2}}) {
    // Non-zero filler makes the counts depend on the file's length alone, not on what it contains.
    WriteAll(path(), std::string(c.length, '\x01'));
    CNoticeFile file;
    ASSERT_TRUE(file.Open(false));
    EXPECT_EQ(c.count, file.GetCount()) << c.length;
    NOTICE_RECORD n;
    // Reading at index count is one past the last notice and fails.
    EXPECT_EQ(0, file.ReadNotice(c.count, &n)) << c.length;
    EXPECT_EQ(c.count > 0 ? 1 : 0, file.ReadNotice(0, &n)) << c.length;
    // Shorter than its header: no shown count either.
    if (c.length < 117) {
      EXPECT_EQ(0u, file.GetShownCount());
    }
    BAR_INFO info;
    // Bar information needs only its first 113 bytes to be present.
    EXPECT_EQ(c.length >= 113 ? 1 : 0, file.ReadBarInfo(&info)) << c.length;
  }
}

TEST_F(NoticeFileTest, RoundTripsBarInfoShownCountAndNotices) {
  CNoticeFile file;
  ASSERT_TRUE(file.Open(true));
  BAR_INFO info{};
  SetFixedText(info.bar_id, "4401060001");
  info.centre_port = -5;
  EXPECT_EQ(1, file.WriteBarInfo(info));
  // The shown count sits at offset 113, lowest byte first, so 0x01020304 is stored as 04 03 02 01.
  EXPECT_EQ(1, file.SetShownCount(0x01020304));
  EXPECT_EQ(1, file.AppendNotice(Notice("one")));
  EXPECT_EQ(1, file.AppendNotice(Notice("two")));
  file.Close();
  const std::string bytes = ReadAll(path());
  // 117 + 2 × 337 = 791 bytes.
  ASSERT_EQ(117u + 2 * 337, bytes.size());
  EXPECT_EQ(std::string("\x04\x03\x02\x01", 4), bytes.substr(113, 4));

  CNoticeFile reader;
  ASSERT_TRUE(reader.Open(false));
  BAR_INFO back;
  ASSERT_EQ(1, reader.ReadBarInfo(&back));
  // The whole struct is compared byte for byte, so every field came back unchanged.
  EXPECT_EQ(0, std::memcmp(&info, &back, sizeof info));
  EXPECT_EQ(0x01020304u, reader.GetShownCount());
  NOTICE_RECORD n;
  ASSERT_EQ(1, reader.ReadNotice(1, &n));
  EXPECT_EQ("two", FixedText(n.title));
  // A reader cannot write.
  EXPECT_EQ(0, reader.SetShownCount(1));
  EXPECT_EQ(0, reader.AppendNotice(Notice("x")));
}

TEST_F(NoticeFileTest, AppendAfterADeadWritersPartialNoticeKeepsNoticesAligned) {
  {
    CNoticeFile file;
    ASSERT_TRUE(file.Open(true));
    file.AppendNotice(Notice("one"));
  }
  // A writer died 100 bytes into the second notice.
  std::string bytes = ReadAll(path());
  // 117 + 337 + 100 = 554 bytes. The append writes at 117 + 1 × 337 over the partial bytes, not at
  // the end of the file, which gives 791 bytes.
  WriteAll(path(), bytes + std::string(100, 'q'));
  CNoticeFile file;
  ASSERT_TRUE(file.Open(true));
  ASSERT_EQ(1, file.AppendNotice(Notice("two")));
  EXPECT_EQ(2u, file.GetCount());
  NOTICE_RECORD n;
  ASSERT_EQ(1, file.ReadNotice(1, &n));
  EXPECT_EQ("two", FixedText(n.title));
  EXPECT_EQ(117u + 2 * 337, ReadAll(path()).size());
}

TEST_F(NoticeFileTest, AHeaderCutShortIsCompletedBeforeTheFirstAppend) {
  WriteAll(path(), std::string(40, 'b'));
  CNoticeFile file;
  ASSERT_TRUE(file.Open(true));
  ASSERT_EQ(1, file.AppendNotice(Notice("one")));
  EXPECT_EQ(1u, file.GetCount());
  const std::string bytes = ReadAll(path());
  // The 40 bytes already there are kept and padded with 77 zeros up to the full 117-byte header.
  EXPECT_EQ(std::string(40, 'b') + std::string(77, '\0'), bytes.substr(0, 117));
}

TEST_F(NoticeFileTest, AppendersInThreadsAndProcessesNeverOverlap) {
  constexpr int kEach = 40;
  auto append = [](const std::string& who) {
    CNoticeFile file;
    if (!file.Open(true)) return 1;
    for (int i = 0; i < kEach; ++i) {
      if (file.AppendNotice(Notice(who + std::to_string(i))) != 1) return 1;
    }
    return 0;
  };
  std::vector<std::unique_ptr<testing::ChildProcess>> children;
  for (const char* who : {"p1-", "p2-"}) {
    // who is captured by value, because each child runs its own copy of the lambda after the loop
    // has moved on.
    children.push_back(std::make_unique<testing::ChildProcess>([&, who] { return append(who); }));
  }
  std::thread t1([&] { EXPECT_EQ(0, append("t1-")); });
  std::thread t2([&] { EXPECT_EQ(0, append("t2-")); });
  t1.join();
  t2.join();
  for (auto& child : children) EXPECT_EQ(0, child->Wait());

  CNoticeFile file;
  ASSERT_TRUE(file.Open(false));
  // Four appenders × 40 = 160 notices. 160 distinct titles below show that none overwrote another.
  ASSERT_EQ(4u * kEach, file.GetCount());
  std::set<std::string> titles;
  for (uint32_t i = 0; i < file.GetCount(); ++i) {
    NOTICE_RECORD n;
    ASSERT_EQ(1, file.ReadNotice(i, &n));
    titles.insert(FixedText(n.title));
  }
  EXPECT_EQ(4u * kEach, titles.size());
}

}  // namespace
}  // namespace ostrel
