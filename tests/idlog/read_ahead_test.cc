// Reading the next record ahead, while the receiver of the current one has
// yet to answer, changes neither what is delivered nor when a pointer moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idlog/log_reader.h"
#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

class ReadAheadTest : public ::testing::Test {
 protected:
  ReadAheadTest() : name_(DailyName(0)) {}

  // The seq of the next record `reader` delivers; -1 when none.
  static int Next(idlog::Reader* reader) {
    ID_LOG_RECORD record;
    if (!reader->Read(&record, sizeof record, kPlainDailyLog, nullptr, 0)) return -1;
    int writer = 0, seq = 0;
    EXPECT_TRUE(ParseRecord(record, &writer, &seq));
    return seq;
  }

  uint32_t UploadPointer() const { return HeaderOf(name_).upload_pointer; }

  TempSite site_;
  std::string name_;
};

// Each step: read ahead, then the receiver confirms (advance) or not.
TEST_F(ReadAheadTest, DeliversInOrderAndMovesThePointerOnlyOnConfirmation) {
  Append(name_, 4);
  idlog::Reader reader(kUploadReader);
  ASSERT_EQ(0, Next(&reader));
  reader.ReadAhead(kIdLogRecordSize);
  EXPECT_EQ(100u, UploadPointer()) << "reading ahead moved the pointer";
  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));
  EXPECT_EQ(100u + kFrame, UploadPointer());
  EXPECT_EQ(1, Next(&reader));

  // Not confirmed: the same record comes again, not the one read ahead.
  reader.ReadAhead(kIdLogRecordSize);
  EXPECT_EQ(1, Next(&reader));
  EXPECT_EQ(100u + kFrame, UploadPointer());

  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));
  EXPECT_EQ(2, Next(&reader));
  reader.ReadAhead(kIdLogRecordSize);
  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));
  EXPECT_EQ(3, Next(&reader));
  // Nothing ahead yet; a record appended meanwhile is still found.
  reader.ReadAhead(kIdLogRecordSize);
  Append(name_, 1, 4);
  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));
  EXPECT_EQ(4, Next(&reader));
  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));
  EXPECT_EQ(-1, Next(&reader));
  EXPECT_EQ(100u + 5 * kFrame, UploadPointer());
}

// Another reader of the same pointer gets further while this one waits:
// the record read ahead is no longer the next one.
TEST_F(ReadAheadTest, APointerMovedByAnotherReaderIsHonoured) {
  Append(name_, 4);
  idlog::Reader reader(kUploadReader);
  ASSERT_EQ(0, Next(&reader));
  reader.ReadAhead(kIdLogRecordSize);
  {
    CQelKavenorIDLog other;
    ASSERT_EQ(0, ReadAndAdvance(&other));
    ASSERT_EQ(1, ReadAndAdvance(&other));
  }
  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));  // already past: nothing to move
  EXPECT_EQ(2, Next(&reader));
}

// A damaged frame ahead is not delivered; the ordinary read steps past it.
TEST_F(ReadAheadTest, ADamagedFrameAheadIsLeftToTheOrdinaryRead) {
  Append(name_, 3);
  std::string bytes = ReadBytes(name_);
  bytes[100 + kFrame + 50] ^= 0x5A;
  WriteBytes(name_, bytes);
  idlog::Reader reader(kUploadReader);
  ASSERT_EQ(0, Next(&reader));
  reader.ReadAhead(kIdLogRecordSize);
  ASSERT_TRUE(reader.Advance(kIdLogRecordSize));
  EXPECT_EQ(2, Next(&reader));
}

}  // namespace
}  // namespace ostrel::testing
