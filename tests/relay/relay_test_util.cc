/*
 * Shared relay-test helpers: they write a single log server into the host's sncfg.ini, build a
 * filled-in sample event, decode the records of a library log file, and wait for event threads to
 * finish. WrittenRecords derives the file name from kLogServerPort, the same port that
 * ConfigureOneLogServer writes.
 */
#include "relay/relay_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/fixed_text.h"
#include "crypto/log_frame.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/profile.h"
#include "platform/socket.h"
#include "relay/event_threads.h"

namespace ostrel::testing {

void ConfigureOneLogServer(const std::string& host_dir) {
  const std::string file = platform::JoinPath(host_dir, "sncfg.ini");
  // COUNT is written first, then LOGSERVER_0's ip and port. A failed write ends only this helper,
  // though the test is marked failed.
  ASSERT_TRUE(platform::WriteProfileString(file, "LOGSERVER_CONF", "COUNT", "1"));
  ASSERT_TRUE(platform::WriteProfileString(file, "LOGSERVER_0", "ip", kLogServerIp));
  ASSERT_TRUE(
      platform::WriteProfileString(file, "LOGSERVER_0", "port", std::to_string(kLogServerPort)));
}

uint32_t Ipv4(const char* text) {
  // An unparsable address adds a test failure and returns 0.
  uint32_t address = 0;
  EXPECT_TRUE(platform::ParseIpv4(text, &address)) << text;
  return address;
}

ID_LOG_RECORD MakeEvent(uint8_t kind, const char* card, const char* ip) {
  // Value-initialisation zeroes every field, so unset fields and the tails of texts are zero.
  ID_LOG_RECORD record{};
  record.client_ip = Ipv4(ip);
  SetFixedText(record.machine_name, "PC01");
  SetFixedText(record.user_name, "\xd5\xc5\xc8\xfd");  // 张三
  SetFixedText(record.cert_number, "110101199001011234");
  record.cert_type = 11;
  SetFixedText(record.card_number, card);
  record.card_kind = 1;
  SetFixedText(record.event_time, "2026-01-02 03:04:05");
  record.event_kind = kind;
  return record;
}

std::vector<ID_LOG_RECORD> WrittenRecords(int kind) {
  char name[512];
  char ip[] = "127.0.0.1";
  std::vector<ID_LOG_RECORD> records;
  // A return value other than 1 means no file name could be built, and this is reported as a
  // failure.
  if (CQelKavenorIDLog::GetLogFileName(name, sizeof(name), 0, kind, ip, kLogServerPort) != 1) {
    ADD_FAILURE() << "no log file name";
    return records;
  }
  std::string bytes;
  // A missing or unreadable file gives an empty vector without any failure.
  if (!platform::ReadFile(name, &bytes)) return records;
  constexpr size_t kFrame = sizeof(ID_LOG_RECORD) + kFrameChecksumSize;
  // Frames follow the kIdLogHeaderSize header, each a record plus its checksum. A trailing partial
  // frame is skipped but trips the check below: a header, two frames and 5 extra bytes give two
  // records and a failed check.
  for (size_t at = kIdLogHeaderSize; at + kFrame <= bytes.size(); at += kFrame) {
    ID_LOG_RECORD record;
    EXPECT_TRUE(DecodeLogFrame(reinterpret_cast<const uint8_t*>(bytes.data() + at), sizeof(record),
                               &record));
    records.push_back(record);
  }
  EXPECT_EQ((bytes.size() - kIdLogHeaderSize) % kFrame, 0u);
  return records;
}

bool WaitForEventThreads() {
  // Polls every 10 ms and gives up after 15000 ms, returning false if any event thread is still
  // running.
  const int64_t deadline = platform::MonotonicMilliseconds() + 15000;
  while (RunningEventThreads() > 0) {
    if (platform::MonotonicMilliseconds() > deadline) return false;
    platform::SleepMilliseconds(10);
  }
  return true;
}

}  // namespace ostrel::testing
