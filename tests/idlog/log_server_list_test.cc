/*
 * Tests CLogServerList, which reads log servers from sncfg.ini, and the copies that
 * CQelKavenorIDLog::WriteNewLog makes for each server. Load returns how many usable servers it
 * found. GetServer(i, ...) returns 1 with an ip and port, or 0 for an index out of range, a buffer
 * too short or a null buffer. Sections without an ip are skipped, and a missing port gives 5000.
 * The file's directory comes from ExePath in the product key when that is set.
 */
#include "idlog/log_server_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "idlog_testing.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

class LogServerListTest : public ::testing::Test {
 protected:
  // Writes the list where Load looks when ExePath is not set.
  void WriteServerList(const std::string& contents) {
    std::ofstream(site_.host_dir() + "/sncfg.ini", std::ios::binary) << contents;
  }
  TempSite site_;
};

TEST_F(LogServerListTest, ReadsSectionsInOrderSkippingThoseWithoutIp) {
  WriteServerList(
      "[LOGSERVER_CONF]\r\nCOUNT=4\r\n"
      "[LOGSERVER_0]\r\nip=10.0.0.1\r\nport=6001\r\n"
      "[LOGSERVER_1]\r\nport=6002\r\n"
      "[logserver_2]\nIP=10.0.0.3\n"                          // no port: 5000; case-insensitive
      "[LOGSERVER_3]\nip=192.168.100.200xyz\nport=70000\n");  // 15 characters; low 16 bits
  CLogServerList list;
  // Three servers load, because LOGSERVER_1 has no ip.
  ASSERT_EQ(3, list.Load());

  struct Expected {
    const char* ip;
    uint16_t port;
  };
  // The last ip is cut to its first 15 characters, and port 70000 keeps its low 16 bits: 70000 -
  // 65536 = 4464.
  const Expected expected[] = {{"10.0.0.1", 6001}, {"10.0.0.3", 5000}, {"192.168.100.200", 4464}};
  for (int i = 0; i < 3; ++i) {
    char ip[16];
    // Filling with 'x' makes a missing terminator fail the STREQ check.
    std::memset(ip, 'x', sizeof ip);
    uint16_t port = 0;
    ASSERT_EQ(1, list.GetServer(i, ip, sizeof ip, &port));
    EXPECT_STREQ(expected[i].ip, ip);
    EXPECT_EQ(expected[i].port, port);
  }
  char ip[16];
  uint16_t port;
  EXPECT_EQ(0, list.GetServer(3, ip, sizeof ip, &port));
  EXPECT_EQ(0, list.GetServer(-1, ip, sizeof ip, &port));
  // The 15-character ip needs 16 bytes with its terminator, so 8 fails.
  EXPECT_EQ(0, list.GetServer(2, ip, 8, &port)) << "15 characters don't fit in 8 bytes";
  EXPECT_EQ(0, list.GetServer(0, nullptr, 16, &port));
}

TEST_F(LogServerListTest, ProductDirectoryComesFromTheRegistry) {
  const std::string product = site_.dir() + "/product";
  ASSERT_TRUE(platform::CreateDirectories(product));
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  ASSERT_TRUE(key.SetString("ExePath", product));
  // The list path follows ExePath rather than the host directory.
  EXPECT_EQ(product + "/sncfg.ini", CLogServerList().path());
}

TEST_F(LogServerListTest, GarbageGivesAClearResult) {
  const std::string cases[] = {
      "",                                                           // empty file
      std::string("\0\xff\xfe[[[=\n=\r\n]]]\x01", 15),              // binary noise
      "[LOGSERVER_CONF]\nCOUNT=-5\n[LOGSERVER_0]\nip=10.0.0.1\n",   // negative count
      "[LOGSERVER_CONF]\nCOUNT=abc\n[LOGSERVER_0]\nip=10.0.0.1\n",  // no number
  };
  for (const std::string& contents : cases) {
    WriteServerList(contents);
    CLogServerList list;
    // Each case loads zero servers instead of failing or hanging.
    EXPECT_EQ(0, list.Load());
  }
  // A huge count reads no more than the cap (and returns promptly).
  WriteServerList("[LOGSERVER_CONF]\nCOUNT=2000000000\n[LOGSERVER_7]\nip=10.0.0.8\n");
  CLogServerList list;
  // Only LOGSERVER_7 has an ip, and it lies within the cap, so one server loads.
  EXPECT_EQ(1, list.Load());
}

TEST_F(LogServerListTest, WriteNewLogCopiesToEveryServer) {
  WriteServerList(
      "[LOGSERVER_CONF]\nCOUNT=3\n[LOGSERVER_0]\nip=10.0.0.1\nport=6001\n"
      "[LOGSERVER_1]\nport=6002\n[LOGSERVER_2]\nip=10.0.0.3\n");
  CQelKavenorIDLog log;
  const ID_LOG_RECORD record = MakeRecord(1, 1);
  // Two writes, so each server's copy should hold two records.
  EXPECT_EQ(1, log.WriteNewLog(&record, sizeof record));
  EXPECT_EQ(1, log.WriteNewLog(&record, sizeof record));

  // These are the servers from LOGSERVER_0 and LOGSERVER_2; the second has no port, so it gets
  // 5000.
  for (auto [ip, port] : {std::pair<std::string, int>{"10.0.0.1", 6001}, {"10.0.0.3", 5000}}) {
    char name[512];
    ASSERT_EQ(1, CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, kServerDailyLog, ip.data(),
                                                  port));
    EXPECT_EQ(2u, ScanLog(name).records.size()) << name;
    // A reader of that server's copy.
    CQelKavenorIDLog reader;
    ID_LOG_RECORD out;
    // The server copy is read through the store with that server's ip and port.
    ASSERT_EQ(1, reader.ReadNewGameLog(&out, sizeof out, kServerDailyLog, ip.data(), port));
    EXPECT_EQ(0, std::memcmp(&record, &out, sizeof out));
  }
  EXPECT_FALSE(platform::PathExists(DailyName(0))) << "the plain daily log is not written";
  // The ip-less section gets no file of its own.
  EXPECT_FALSE(platform::PathExists(site_.host_dir() + "/IdLog/uplog/-6002"));
}

TEST_F(LogServerListTest, WriteNewLogWithoutServerListWritesNothing) {
  CQelKavenorIDLog log;
  const ID_LOG_RECORD record = MakeRecord(1, 1);
  EXPECT_EQ(1, log.WriteNewLog(&record, sizeof record));
  // Without sncfg.ini, WriteNewLog still returns 1 but creates no uplog directory.
  EXPECT_FALSE(platform::PathExists(site_.host_dir() + "/IdLog/uplog"));
}

}  // namespace
}  // namespace ostrel::testing
