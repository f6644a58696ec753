// The older build's side of the store: its appends to the plain daily log,
// and read pointers advanced from the header as it stands on disk, so that
// a run never moves back what another process advanced meanwhile.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "idlog/log_file.h"
#include "idlog/log_names.h"
#include "idlog/log_reader.h"
#include "idlog/log_writer.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

ID_LOG_RECORD Record(int n) {
  ID_LOG_RECORD r{};
  std::snprintf(r.card_number, sizeof r.card_number, "%010d", n);
  r.event_kind = 1;
  return r;
}

std::string TodaysLog() {
  char name[idlog::kLogNameSize];
  EXPECT_EQ(idlog::DailyLogName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0), 1);
  return name;
}

ID_HEAD_LOG Header() {
  std::string bytes;
  ID_HEAD_LOG head{};
  if (platform::ReadFile(TodaysLog(), &bytes) && bytes.size() >= sizeof head) {
    std::memcpy(&head, bytes.data(), sizeof head);
  }
  return head;
}

int64_t LogSize() {
  std::string bytes;
  return platform::ReadFile(TodaysLog(), &bytes) ? static_cast<int64_t>(bytes.size()) : -1;
}

class OlderStoreTest : public ::testing::Test {
 protected:
  void AppendOlder(int first, int count) {
    for (int n = first; n < first + count; ++n) {
      const ID_LOG_RECORD r = Record(n);
      ASSERT_TRUE(idlog::Writer().AppendOlderDaily(&r, sizeof r));
    }
  }
  testing::TempSite site_;
};

TEST_F(OlderStoreTest, ANewLogGetsTheOlderHeaderAndPlainFrames) {
  AppendOlder(1, 2);
  EXPECT_EQ(LogSize(), 850);  // the older build's two records
  const ID_HEAD_LOG head = Header();
  EXPECT_EQ(+head.version, kIdLogVersionPlain);
  EXPECT_EQ(+head.upload_pointer, kIdLogHeaderSize);
  EXPECT_EQ(+head.audit_pointer, 0u);
  // No "LogLastTime" note: the older build keeps none.
  EXPECT_FALSE(platform::PathExists(site_.root() + "/qel.ini"));
}

TEST_F(OlderStoreTest, ALogTheFullBuildBeganKeepsItsFramedFormat) {
  const ID_LOG_RECORD first = Record(1);
  ASSERT_TRUE(idlog::Writer().Append(TodaysLog().c_str(), &first, sizeof first));
  AppendOlder(2, 1);
  EXPECT_EQ(+Header().version, kIdLogVersionFramed);
  EXPECT_EQ(LogSize(), 100 + 2 * 377);
  idlog::Reader reader(kUploadReader);
  ID_LOG_RECORD got;
  for (int n = 1; n <= 2; ++n) {
    ASSERT_TRUE(reader.Read(&got, sizeof got, kPlainDailyLog, nullptr, 0));
    EXPECT_STREQ(got.card_number, Record(n).card_number);
    ASSERT_TRUE(reader.Advance(sizeof got));
  }
}

TEST_F(OlderStoreTest, AnAdvanceNeverMovesBackWhatAnotherProcessAdvanced) {
  AppendOlder(1, 4);
  idlog::Reader slow(kUploadReader);
  ID_LOG_RECORD got;
  ASSERT_TRUE(slow.Read(&got, sizeof got, kPlainDailyLog, nullptr, 0));
  // Meanwhile another process reads and confirms three records, and an
  // append lands behind them.
  testing::ChildProcess other([] {
    idlog::Reader reader(kUploadReader);
    ID_LOG_RECORD r;
    for (int i = 0; i < 3; ++i) {
      if (!reader.Read(&r, sizeof r, kPlainDailyLog, nullptr, 0) || !reader.Advance(sizeof r)) {
        return 1;
      }
    }
    const ID_LOG_RECORD fifth = Record(5);
    return idlog::Writer().AppendOlderDaily(&fifth, sizeof fifth) ? 0 : 1;
  });
  ASSERT_EQ(other.Wait(), 0);
  ASSERT_TRUE(slow.Advance(sizeof got));
  const ID_HEAD_LOG head = Header();
  EXPECT_EQ(+head.upload_pointer, 100u + 3 * 375);
  EXPECT_EQ(+head.audit_pointer, 0u) << "the older header keeps its unset audit pointer";
  EXPECT_EQ(LogSize(), 100 + 5 * 375);
  // The next read goes on where the other process stopped.
  ASSERT_TRUE(slow.Read(&got, sizeof got, kPlainDailyLog, nullptr, 0));
  EXPECT_STREQ(got.card_number, Record(4).card_number);
}

TEST_F(OlderStoreTest, ATornLastFrameIsCutBeforeTheNextAppend) {
  AppendOlder(1, 2);
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(TodaysLog(), &bytes));
  bytes.resize(bytes.size() - 100);  // a writer died in the second frame
  ASSERT_TRUE(platform::WriteFileAtomic(TodaysLog(), bytes).ok());
  AppendOlder(3, 1);
  EXPECT_EQ(LogSize(), 100 + 2 * 375);
  idlog::Reader reader(kUploadReader);
  ID_LOG_RECORD got;
  for (int n : {1, 3}) {
    ASSERT_TRUE(reader.Read(&got, sizeof got, kPlainDailyLog, nullptr, 0));
    EXPECT_STREQ(got.card_number, Record(n).card_number);
    ASSERT_TRUE(reader.Advance(sizeof got));
  }
}

}  // namespace
}  // namespace ostrel
