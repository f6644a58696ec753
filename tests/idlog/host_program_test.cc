// A host program's view of the store: built with nothing but the public
// header, linked with nothing but libostrel.so.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "id_log.h"

// As a host binds them, by name.
extern "C" int OSTREL_STDCALL GetQelIdLogCount(int day_offset);
extern "C" int OSTREL_STDCALL GetQelIdLogReadCount(int day_offset);

namespace {

// SetUp makes a fresh directory under /tmp and points OSTREL_ROOT and OSTREL_HOST_DIR at
// subdirectories of it. TearDown removes the whole tree. mkdtemp fills in the template in place,
// so dir_ is copied only after the call succeeds.
class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/ostrel-host-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    setenv("OSTREL_ROOT", (dir_ + "/root").c_str(), 1);
    setenv("OSTREL_HOST_DIR", (dir_ + "/host").c_str(), 1);
  }
  void TearDown() override { ASSERT_EQ(0, system(("rm -rf " + dir_).c_str())); }
  std::string dir_;
};

// Builds a zeroed record with fixed texts. Only the card number and the event kind vary between
// calls.
ID_LOG_RECORD Event(const char* card, unsigned char kind) {
  ID_LOG_RECORD record;
  std::memset(&record, 0, sizeof record);
  record.client_ip = 0x0A01A8C0;  // 192.168.1.10
  std::strcpy(record.machine_name, "PC-017");
  std::strcpy(record.card_number, card);
  record.card_kind = 1;
  record.event_kind = kind;
  std::strcpy(record.event_time, "2024-06-11 20:15:03");
  return record;
}

// A host-side round trip. The host asks for today's file name and writes three events to it. It
// reads one event through each of three objects and checks the counts through both the class and
// the exported functions.
TEST_F(HostProgramTest, WritesReadsAdvancesAndCounts) {
  char name[1024];
  ASSERT_EQ(1, CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, 0, nullptr, 0));
  EXPECT_EQ(dir_ + "/host/IdLog/", std::string(name).substr(0, std::strrchr(name, '/') - name + 1));

  CQelKavenorIDLog writer;
  const char* cards[] = {"0000012345", "0000012346", "0000012347"};
  for (const char* card : cards) {
    const ID_LOG_RECORD record = Event(card, 1);
    ASSERT_EQ(1, writer.WriteNewLogEx(name, &record, sizeof record));
  }
  EXPECT_EQ(3, writer.GetRecordCount(0));
  EXPECT_EQ(3, GetQelIdLogCount(0));
  EXPECT_EQ(0, GetQelIdLogReadCount(0));
  // The last write time is noted on each write, so it is positive here.
  EXPECT_GT(CQelKavenorIDLog::_GetLogLastTime(), 0);

  CQelKavenorIDLog reader;
  ID_LOG_RECORD record;
  ASSERT_EQ(1, reader.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  EXPECT_STREQ("0000012345", record.card_number);
  EXPECT_STREQ("PC-017", record.machine_name);
  ASSERT_EQ(1, reader.RefreshLogPointer(sizeof record));
  EXPECT_EQ(1, GetQelIdLogReadCount(0));

  // The copy continues from where reader stopped, so it gets the second card. Its refresh moves
  // the same pointer in the file, which is why reader now counts 2.
  CQelKavenorIDLog copy(reader);  // the host's copy works on its own
  ASSERT_EQ(1, copy.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  EXPECT_STREQ("0000012346", record.card_number);
  ASSERT_EQ(1, copy.RefreshLogPointer(sizeof record));
  EXPECT_EQ(2, reader.GetReadCount(0));

  // Mode 1 reads through the audit pointer. That pointer starts at the first record whatever the
  // upload pointer holds, and GetSendToHDCount counts by it.
  CQelKavenorIDLog audit(1);
  ASSERT_EQ(1, audit.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  EXPECT_STREQ("0000012345", record.card_number);
  ASSERT_EQ(1, audit.RefreshLogPointer(sizeof record));
  EXPECT_EQ(1, audit.GetSendToHDCount(0));
}

}  // namespace
