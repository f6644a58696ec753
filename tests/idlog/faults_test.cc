// Damaged and odd log files: each gives a clear result and loses no record
// already written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

// Each test gets its own site and today's daily log name in name_.
class FaultsTest : public ::testing::Test {
 protected:
  FaultsTest() : name_(DailyName(0)) {}

  // Seqs delivered to a fresh reader of `mode` until none is left.
  static std::vector<int> Drain(unsigned int mode = kUploadReader) {
    // Drain reads until ReadNewGameLog stops returning 1. Every record must parse whole and must
    // advance with RefreshLogPointer returning 1.
    std::vector<int> seqs;
    CQelKavenorIDLog log(mode);
    ID_LOG_RECORD record;
    while (log.ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0) == 1) {
      int writer = 0, seq = 0;
      EXPECT_TRUE(ParseRecord(record, &writer, &seq)) << "a delivered record is whole";
      seqs.push_back(seq);
      EXPECT_EQ(1, log.RefreshLogPointer(sizeof record));
      // Stops a reader that keeps delivering after 101 records instead of looping forever.
      if (seqs.size() > 100) break;
    }
    return seqs;
  }

  // The store's trace file under the site root, where messages such as "torn frame" and "bad
  // checksum" show up.
  std::string Trace() const { return ReadBytes(site_.root() + "/qelidlog.txt"); }

  TempSite site_;
  std::string name_;
};

// Two whole frames are followed by 100 bytes of a third. The count sees only the two. The next
// append cuts the partial bytes before writing, so the file ends at 100 + 4 frames with no damage
// found.
TEST_F(FaultsTest, TornLastFrameIsCutBackBeforeTheNextAppend) {
  Append(name_, 2);
  // A writer died 100 bytes into its frame.
  std::string bytes = ReadBytes(name_);
  const ID_LOG_RECORD lost = MakeRecord(0, 99);
  bytes += std::string(reinterpret_cast<const char*>(&lost), 100);
  WriteBytes(name_, bytes);

  CQelKavenorIDLog log;
  EXPECT_EQ(2, log.GetRecordCount(0));
  Append(name_, 2, 2);
  EXPECT_EQ(100u + 4 * kFrame, ReadBytes(name_).size());
  const Scan scan = ScanLog(name_);
  EXPECT_EQ(4u, scan.records.size());
  EXPECT_EQ(0, scan.damaged);
  EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), Drain());
  EXPECT_NE(std::string::npos, Trace().find("torn frame")) << Trace();
}

// The flipped byte lies inside frame 1. Each reader skips that frame and still ends with its
// pointer past frame 3. The log is left as it is, and the frame's bytes are copied once to the
// ".bad" side file.
TEST_F(FaultsTest, DamagedFrameIsSetAsideAndReadersStepPastIt) {
  Append(name_, 4);
  std::string bytes = ReadBytes(name_);
  bytes[100 + kFrame + 50] ^= 0x5A;  // inside record 1
  WriteBytes(name_, bytes);

  EXPECT_EQ(std::vector<int>({0, 2, 3}), Drain(kUploadReader));
  EXPECT_EQ(std::vector<int>({0, 2, 3}), Drain(kAuditReader));
  EXPECT_EQ(bytes.substr(100), ReadBytes(name_).substr(100)) << "the log itself is kept";
  EXPECT_EQ(100u + 4 * kFrame, HeaderOf(name_).upload_pointer);
  EXPECT_EQ(100u + 4 * kFrame, HeaderOf(name_).audit_pointer);

  // Both readers met it; the side file holds it once.
  EXPECT_EQ(bytes.substr(100 + kFrame, kFrame), ReadBytes(name_ + ".bad"));
  EXPECT_NE(std::string::npos, Trace().find("bad checksum")) << Trace();
}

// The last byte of the file belongs to frame 1's CRC. Frame 1 is skipped, and a record appended
// after it is delivered normally.
TEST_F(FaultsTest, DamagedFrameAtTheEndIsSteppedPastToo) {
  Append(name_, 2);
  std::string bytes = ReadBytes(name_);
  bytes[bytes.size() - 1] ^= 0x01;  // record 1's checksum
  WriteBytes(name_, bytes);
  EXPECT_EQ(std::vector<int>({0}), Drain());
  Append(name_, 1, 2);  // records behind it still flow
  EXPECT_EQ(std::vector<int>({2}), Drain());
}

// Yesterday's file has one record and then 200 junk bytes, fewer than a frame. The reader still
// moves on to today's two records after yesterday's seq 10.
TEST_F(FaultsTest, TornYesterdayDoesNotHoldBackToday) {
  const std::string yesterday = DailyName(-1);
  Append(yesterday, 1, 10);
  WriteBytes(yesterday, ReadBytes(yesterday) + std::string(200, '\x33'));
  Append(name_, 2, 20);
  EXPECT_EQ(std::vector<int>({10, 20, 21}), Drain());
}

// An upload pointer 17 bytes into frame 1 reads from the start of frame 1. An audit pointer of 60
// lies inside the header, so that reader starts at frame 0. Neither case counts as damage.
TEST_F(FaultsTest, PointerOffAFrameBoundaryReadsFromItsFrame) {
  Append(name_, 3);
  ID_HEAD_LOG head = HeaderOf(name_);
  head.upload_pointer = 100 + kFrame + 17;  // inside record 1
  head.audit_pointer = 60;                  // inside the header
  SetHeader(name_, head);
  EXPECT_EQ(std::vector<int>({1, 2}), Drain(kUploadReader));
  EXPECT_EQ(std::vector<int>({0, 1, 2}), Drain(kAuditReader));
  EXPECT_EQ(0, ScanLog(name_).damaged);
  EXPECT_FALSE(platform::PathExists(name_ + ".bad")) << "nothing was set aside";
}

// Nothing is delivered, the header pointer is not rewritten, and the record count still sees both
// frames.
TEST_F(FaultsTest, PointerPastTheEndDeliversNothing) {
  Append(name_, 2);
  ID_HEAD_LOG head = HeaderOf(name_);
  head.upload_pointer = 1000000;
  SetHeader(name_, head);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(1000000u, HeaderOf(name_).upload_pointer);
  EXPECT_EQ(2, CQelKavenorIDLog().GetRecordCount(0));
}

// A refused refresh leaves the pointer at 100 and keeps the delivered record pending, so the
// correct-sized refresh that follows succeeds.
TEST_F(FaultsTest, RefreshThatWouldPassTheEndIsRefused) {
  Append(name_, 1);
  CQelKavenorIDLog log;
  ID_LOG_RECORD record;
  ASSERT_EQ(1, log.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  EXPECT_EQ(0, log.RefreshLogPointer(100000));
  EXPECT_EQ(100u, HeaderOf(name_).upload_pointer);
  EXPECT_EQ(1, log.RefreshLogPointer(sizeof record));
}

// The slow reader still holds record 0 while a second upload reader drains to the end. The slow
// reader's refresh returns 1, but the pointer stays at the end and does not fall back to 100 +
// kFrame.
TEST_F(FaultsTest, ReadPointersNeverMoveBack) {
  Append(name_, 3);
  CQelKavenorIDLog slow;
  ID_LOG_RECORD record;
  ASSERT_EQ(1, slow.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  EXPECT_EQ(std::vector<int>({0, 1, 2}), Drain());  // a second upload reader gets further
  EXPECT_EQ(1, slow.RefreshLogPointer(sizeof record));
  EXPECT_EQ(100u + 3 * kFrame, HeaderOf(name_).upload_pointer);
}

// Forty bytes is shorter than the 100-byte header. Per-day counts give -1, the day is not counted
// at all, and no record is delivered.
TEST_F(FaultsTest, FileShorterThanItsHeader) {
  WriteBytes(name_, std::string(40, 'z'));
  CQelKavenorIDLog log;
  EXPECT_EQ(-1, log.GetRecordCount(0));
  EXPECT_EQ(-1, log.GetReadCount(0));
  EXPECT_EQ(0, log.GetCount(nullptr, 0));
  EXPECT_TRUE(Drain().empty());
  // Holding no record, it is started afresh by the next append.
  Append(name_, 1, 5);
  EXPECT_EQ(100u + kFrame, ReadBytes(name_).size());
  EXPECT_EQ(21u, HeaderOf(name_).version);
  EXPECT_EQ(std::vector<int>({5}), Drain());
}

// Each version runs in its own fresh site. The header is all 0xEE bytes apart from its version,
// and four stray bytes follow the two frames. With version 21 the write succeeds: the header and
// both frames stay byte for byte, and the stray bytes give way to the new frame. With an unknown
// version the write returns 0 and the file is untouched.
TEST_F(FaultsTest, GarbageHeaderLosesNoRecord) {
  // Pointers far past the end; a version that frames still follow, and one
  // that no build writes (nothing may then be written into the file).
  for (uint32_t version : {21u, 0xEEEEEEEEu}) {
    TempSite site;
    const std::string name = DailyName(0);
    Append(name, 2);
    WriteBytes(name, ReadBytes(name) + "torn");
    ID_HEAD_LOG head;
    std::memset(&head, 0xEE, sizeof head);
    head.version = version;
    SetHeader(name, head);
    const std::string before = ReadBytes(name);
    const ID_LOG_RECORD record = MakeRecord(0, 2);
    CQelKavenorIDLog log;
    EXPECT_EQ(version == 21u ? 1 : 0, log.WriteNewLogEx(name.c_str(), &record, sizeof record))
        << "version " << version;
    const std::string after = ReadBytes(name);
    EXPECT_EQ(before.substr(0, 100 + 2 * kFrame), after.substr(0, 100 + 2 * kFrame))
        << "version " << version;
    if (version == 21u) {
      EXPECT_EQ(100u + 3 * kFrame, after.size());
    } else {
      EXPECT_EQ(before, after);
    }
  }
}

}  // namespace
}  // namespace ostrel::testing
