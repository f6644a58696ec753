/*
 * Exercises CQelKavenorIDLog against real files under a fresh TempSite: the daily file layout, the
 * two read pointers, the day order, partial and older-format frames, counts, file names, the side
 * logs, the noted last-write time, refused arguments and object copies. A new file is a 100-byte
 * header followed by frames of 377 bytes, each holding a 373-byte record under RC4 and then its
 * CRC-32. The upload and audit readers each advance their own pointer in that header. Older
 * version-20 files instead hold 375-byte plain frames. ReadAndAdvance delivers one record and
 * moves the reader's pointer past it, returning its seq or -1 when nothing is left.
 */
#include "ostrel/id_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "crypto/crc32.h"
#include "crypto/log_frame.h"
#include "crypto/rc4.h"
#include "idlog_testing.h"
#include "ostrel/ostrel.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/profile.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

class IdLogTest : public ::testing::Test {
 protected:
  TempSite site_;
};

TEST_F(IdLogTest, NewFileHoldsHeaderAndEncryptedFrames) {
  const std::string name = DailyName(0);
  EXPECT_EQ(site_.host_dir() + "/IdLog/", name.substr(0, name.rfind('/') + 1));
  Append(name, 3);

  const std::string bytes = ReadBytes(name);
  // 1231 = 100 header bytes + 3 frames of 377.
  ASSERT_EQ(1231u, bytes.size());
  const ID_HEAD_LOG head = HeaderOf(name);
  EXPECT_EQ(0, std::memcmp(head.signature, "m3kqv7Hweld52pan", 16));
  EXPECT_EQ(0u, head.reserved);
  EXPECT_EQ(21u, head.version);
  EXPECT_EQ(100u, head.upload_pointer);
  EXPECT_EQ(100u, head.audit_pointer);
  EXPECT_EQ(std::string(68, '\0'), std::string(reinterpret_cast<const char*>(head.zero), 68));

  // Second frame: the record under RC4 with the file key, then its CRC-32.
  const ID_LOG_RECORD expected = MakeRecord(0, 1);
  ID_LOG_RECORD plain;
  ASSERT_EQ(1, Rc4FileKey(bytes.data() + 100 + kFrame, sizeof plain, &plain, sizeof plain));
  EXPECT_EQ(0, std::memcmp(&expected, &plain, sizeof plain));
  // The CRC-32 is taken over the plain record and sits at offset 373 of the frame, right after the
  // 373 encrypted bytes.
  EXPECT_EQ(Crc32(&expected, sizeof expected),
            LoadChecksum(reinterpret_cast<const uint8_t*>(bytes.data()) + 100 + kFrame + 373));

  CQelKavenorIDLog log;
  EXPECT_EQ(3, log.GetRecordCount(0));
  EXPECT_EQ(0, log.GetReadCount(0));
  EXPECT_EQ(0, log.GetSendToHDCount(0));
  EXPECT_EQ(3, GetQelIdLogCount(0));
  EXPECT_EQ(0, GetQelIdLogReadCount(0));
}

// After one upload read the upload pointer is 477 (100 + 377), while the audit pointer stays at
// 100. The read counts follow the upload pointer only. Two audit reads bring the audit pointer to
// 854 without touching the upload pointer.
TEST_F(IdLogTest, EachReaderAdvancesItsOwnPointer) {
  const std::string name = DailyName(0);
  Append(name, 3);

  CQelKavenorIDLog upload;
  EXPECT_EQ(0, ReadAndAdvance(&upload));
  EXPECT_EQ(477u, HeaderOf(name).upload_pointer);
  EXPECT_EQ(100u, HeaderOf(name).audit_pointer);
  EXPECT_EQ(1, upload.GetReadCount(0));
  EXPECT_EQ(0, upload.GetSendToHDCount(0));
  EXPECT_EQ(1, GetQelIdLogReadCount(0));

  CQelKavenorIDLog audit(kAuditReader);
  EXPECT_EQ(0, ReadAndAdvance(&audit));
  EXPECT_EQ(1, ReadAndAdvance(&audit));
  EXPECT_EQ(854u, HeaderOf(name).audit_pointer);
  EXPECT_EQ(477u, HeaderOf(name).upload_pointer);

  // One object keeps reading while records come.
  EXPECT_EQ(1, ReadAndAdvance(&upload));
  EXPECT_EQ(2, ReadAndAdvance(&upload));
  ID_LOG_RECORD record;
  // Once all three records are read, ReadNewGameLog returns 0. With nothing pending,
  // RefreshLogPointer returns 0 as well.
  EXPECT_EQ(0, upload.ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0));
  EXPECT_EQ(0, upload.RefreshLogPointer(sizeof record)) << "nothing delivered, nothing to advance";
  EXPECT_EQ(3, upload.GetReadCount(0));
}

// Refreshing before any record was delivered is refused and leaves the pointer at 100.
TEST_F(IdLogTest, RefreshWithoutDeliveredRecordFails) {
  Append(DailyName(0), 1);
  CQelKavenorIDLog log;
  EXPECT_EQ(0, log.RefreshLogPointer(373));
  EXPECT_EQ(100u, HeaderOf(DailyName(0)).upload_pointer);
}

// Yesterday's file is drained before today's. Each file's upload pointer ends at 854, after its
// two frames.
TEST_F(IdLogTest, YesterdayIsReadFirst) {
  Append(DailyName(-1), 2, 100);
  Append(DailyName(0), 2, 200);
  CQelKavenorIDLog log;
  EXPECT_EQ(100, ReadAndAdvance(&log));
  EXPECT_EQ(101, ReadAndAdvance(&log));
  EXPECT_EQ(200, ReadAndAdvance(&log));
  EXPECT_EQ(201, ReadAndAdvance(&log));
  EXPECT_EQ(-1, ReadAndAdvance(&log));
  EXPECT_EQ(854u, HeaderOf(DailyName(-1)).upload_pointer);
  EXPECT_EQ(854u, HeaderOf(DailyName(0)).upload_pointer);
}

// Without its last 4 bytes, the frame lacks its CRC. It is treated as still being written: it is
// not delivered and not skipped, so it arrives once the bytes are back.
TEST_F(IdLogTest, FrameWithoutItsChecksumIsNotDelivered) {
  const std::string name = DailyName(0);
  Append(name, 1);
  const std::string whole = ReadBytes(name);
  WriteBytes(name, whole.substr(0, whole.size() - 4));
  CQelKavenorIDLog log;
  EXPECT_EQ(-1, ReadAndAdvance(&log));
  WriteBytes(name, whole);  // the writer finishes its frame
  EXPECT_EQ(0, ReadAndAdvance(&log));
}

// A pointer of 0 counts as the start of the first frame. Only the upload pointer is written back,
// to 477; the audit pointer keeps its 0.
TEST_F(IdLogTest, ZeroPointersReadFromTheFirstFrame) {
  const std::string name = DailyName(0);
  Append(name, 2);
  ID_HEAD_LOG head = HeaderOf(name);
  head.upload_pointer = 0;
  head.audit_pointer = 0;
  SetHeader(name, head);
  CQelKavenorIDLog log;
  EXPECT_EQ(0, ReadAndAdvance(&log));
  EXPECT_EQ(477u, HeaderOf(name).upload_pointer);
  EXPECT_EQ(0u, HeaderOf(name).audit_pointer);
}

// 850 = 100 + 2 plain frames of 375 bytes. Reading one record moves the pointer to 475, and an
// append keeps the 375-byte framing.
TEST_F(IdLogTest, OlderPlainFilesAreReadAndExtended) {
  // Two records as the older build wrote them: version 20, two zero bytes
  // before each plain record, no audit pointer.
  const std::string name = DailyName(0);
  ID_HEAD_LOG head = {};
  std::memcpy(head.signature, "m3kqv7Hweld52pan", 16);
  head.upload_pointer = 100;
  head.version = 20;
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  for (int seq = 0; seq < 2; ++seq) {
    const ID_LOG_RECORD record = MakeRecord(0, seq);
    bytes += std::string(2, '\0') + std::string(reinterpret_cast<const char*>(&record), 373);
  }
  ASSERT_EQ(850u, bytes.size());
  WriteBytes(name, bytes);

  CQelKavenorIDLog log;
  EXPECT_EQ(2, log.GetRecordCount(0));
  EXPECT_EQ(0, ReadAndAdvance(&log));
  EXPECT_EQ(475u, HeaderOf(name).upload_pointer);
  Append(name, 1, 2);  // the same framing is kept
  EXPECT_EQ(850u + kPlainFrame, ReadBytes(name).size());
  EXPECT_EQ(1, ReadAndAdvance(&log));
  EXPECT_EQ(2, ReadAndAdvance(&log));
  EXPECT_EQ(3, log.GetReadCount(0));
}

// A day with no file gives -1 from every per-day count. GetCount gives 0 while no log exists and 1
// once today's file is written.
TEST_F(IdLogTest, CountsOfAMissingDayFail) {
  CQelKavenorIDLog log;
  EXPECT_EQ(-1, log.GetRecordCount(-3));
  EXPECT_EQ(-1, log.GetReadCount(-3));
  EXPECT_EQ(-1, log.GetSendToHDCount(-3));
  EXPECT_EQ(-1, GetQelIdLogCount(-3));
  EXPECT_EQ(0, log.GetCount(nullptr, 0));
  Append(DailyName(0), 1);
  EXPECT_EQ(1, log.GetCount(nullptr, 0));
  EXPECT_EQ(1, log.GetItemData(0, 0, nullptr, 0));
}

// The expected names use today's local date as YYYYMMDD. A server name adds the path
// uplog/<ip>-<port>.
TEST_F(IdLogTest, FileNames) {
  const platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds());
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);
  const std::string dir = site_.host_dir() + "/IdLog";
  char name[512];
  char ip[] = "10.0.0.7";

  EXPECT_EQ(1, CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, 0, nullptr, 0));
  EXPECT_EQ(dir + "/id" + date + ".log", name);
  EXPECT_EQ(1, CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, 1, ip, 6000));
  EXPECT_EQ(dir + "/uplog/10.0.0.7-6000/id" + date + ".log", name);
  EXPECT_EQ(1, CQelKavenorIDLog::GetBCLogFileName(name, sizeof name, 0));
  EXPECT_EQ(dir + "/bc" + date + ".log", name);

  // The refused cases are a port of 0, a null server, a server text that climbs out of the
  // directory, an empty server, and a 20-byte buffer. GetLogFileName returns 0 for each of them.
  struct Refused {
    char* ip;
    int port;
    unsigned int size;
  };
  char traversal[] = "../../etc";
  char empty[] = "";
  const Refused refused[] = {
      {ip, 0, sizeof name},          // no port
      {nullptr, 6000, sizeof name},  // no server
      {traversal, 6000, sizeof name},
      {empty, 6000, sizeof name},
      {ip, 6000, 20},  // too small: a cut name would be another file
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(0, CQelKavenorIDLog::GetLogFileName(name, r.size, 0, 1, r.ip, r.port));
  }
  EXPECT_EQ(0, CQelKavenorIDLog::GetLogFileName(nullptr, 100, 0, 0, nullptr, 0));
  // A 10-byte buffer is too small for the BC name, so the call returns 0.
  EXPECT_EQ(0, CQelKavenorIDLog::GetBCLogFileName(name, 10, 0));
}

// The unauthorised log is today's name with "_unauth" before the extension, and the BC log has its
// own name. Each holds exactly the one record written to it. Neither call creates the daily log or
// notes the last write time.
TEST_F(IdLogTest, UnauthorisedAndBcLogs) {
  CQelKavenorIDLog log;
  const ID_LOG_RECORD record = MakeRecord(3, 9);
  ASSERT_EQ(1, log.WriteUnAuthLog(&record, sizeof record));
  ASSERT_EQ(1, log.WriteBCLog(&record, sizeof record));

  std::string unauth = DailyName(0);
  unauth.insert(unauth.rfind('.'), "_unauth");
  char bc[512];
  ASSERT_EQ(1, CQelKavenorIDLog::GetBCLogFileName(bc, sizeof bc, 0));
  for (const std::string& name : {unauth, std::string(bc)}) {
    const Scan scan = ScanLog(name);
    ASSERT_EQ(1u, scan.records.size()) << name;
    EXPECT_EQ(0, std::memcmp(&record, &scan.records[0], sizeof record));
  }
  EXPECT_FALSE(platform::PathExists(DailyName(0)));
  EXPECT_EQ(0, CQelKavenorIDLog::_GetLogLastTime()) << "only WriteNewLogEx notes the time";
}

// The time is noted in qel.ini, section var, key LogLastTime, as decimal seconds taken between
// before and the check. _SetLogLastTime overwrites it and _GetLogLastTime returns the new value.
TEST_F(IdLogTest, AppendNotesTheTimeInQelIni) {
  EXPECT_EQ(0, CQelKavenorIDLog::_GetLogLastTime());
  const int64_t before = platform::NowSeconds();
  Append(DailyName(0), 1);
  const long noted = CQelKavenorIDLog::_GetLogLastTime();
  EXPECT_GE(noted, before);
  EXPECT_LE(noted, platform::NowSeconds());
  EXPECT_EQ(std::to_string(noted),
            platform::GetProfileString(site_.root() + "/qel.ini", "var", "LogLastTime", ""));
  EXPECT_EQ(1, CQelKavenorIDLog::_SetLogLastTime(1234567890));
  EXPECT_EQ(1234567890, CQelKavenorIDLog::_GetLogLastTime());
}

// Null or empty names, a null record and a zero size are all refused with 0, and no file is
// created. Reads with a null buffer or a zero size also return 0.
TEST_F(IdLogTest, RefusedArgumentsWriteNothing) {
  CQelKavenorIDLog log;
  const ID_LOG_RECORD record = MakeRecord(0, 0);
  const std::string name = DailyName(0);
  EXPECT_EQ(0, log.WriteNewLogEx(nullptr, &record, sizeof record));
  EXPECT_EQ(0, log.WriteNewLogEx("", &record, sizeof record));
  EXPECT_EQ(0, log.WriteNewLogEx(name.c_str(), nullptr, sizeof record));
  EXPECT_EQ(0, log.WriteNewLogEx(name.c_str(), &record, 0));
  EXPECT_FALSE(platform::PathExists(name));
  ID_LOG_RECORD out;
  EXPECT_EQ(0, log.ReadNewGameLog(nullptr, sizeof out, 0, nullptr, 0));
  EXPECT_EQ(0, log.ReadNewGameLog(&out, 0, 0, nullptr, 0));
}

TEST_F(IdLogTest, CopiesOwnTheirMutexAndCarryTheirState) {
  const std::string name = DailyName(0);
  Append(name, 3);
  auto original = std::make_unique<CQelKavenorIDLog>();
  ID_LOG_RECORD record;
  ASSERT_EQ(1, original->ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));

  CQelKavenorIDLog copy(*original);
  CQelKavenorIDLog assigned(kAuditReader);
  // After assignment the former audit reader becomes an upload reader holding the original's
  // delivered record. The self-assignment that follows must keep that state.
  assigned = *original;
  const CQelKavenorIDLog& same = assigned;
  assigned = same;
  original.reset();  // the copies must not depend on the original's handle

  // Both copies refresh successfully after the original is destroyed. The second refresh leaves
  // the upload pointer at 477.
  EXPECT_EQ(1, copy.RefreshLogPointer(sizeof record));  // the delivered record travelled along
  EXPECT_EQ(477u, HeaderOf(name).upload_pointer);
  EXPECT_EQ(1, assigned.RefreshLogPointer(sizeof record));
  EXPECT_EQ(477u, HeaderOf(name).upload_pointer) << "assigned copy is an upload reader";
  const ID_LOG_RECORD more = MakeRecord(0, 3);
  EXPECT_EQ(1, copy.WriteNewLogEx(name.c_str(), &more, sizeof more));
  EXPECT_EQ(1, assigned.WriteNewLogEx(name.c_str(), &more, sizeof more));
  // 5 = the 3 appended records + one write from each copy.
  EXPECT_EQ(5, copy.GetRecordCount(0));
}

}  // namespace
}  // namespace ostrel::testing
