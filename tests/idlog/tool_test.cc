// ostrel-tool idlog, run as a process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

struct ToolRun {
  int status;
  std::vector<std::string> lines;
};

ToolRun Tool(std::vector<std::string> args) {
  args.insert(args.begin(), OSTREL_TOOL_PATH);
  ChildProcess tool(args);
  ToolRun run;
  std::string line;
  while (tool.ReadLine(&line)) run.lines.push_back(line);
  run.status = tool.Wait();
  return run;
}

class IdLogToolTest : public ::testing::Test {
 protected:
  TempSite site_;
};

TEST_F(IdLogToolTest, WritesThroughTheStoreAndDumpsAsJson) {
  const ToolRun write =
      Tool({"idlog", "write", "today", "client_ip=192.168.1.23", "user_name=张三",
            "card_number=0000012345", "card_kind=3", "event_kind=0",
            "event_time=2024-06-11 20:15:03", "check_time=-7", "billing_code=956"});
  ASSERT_EQ(0, write.status);
  ASSERT_EQ(std::vector<std::string>{DailyName(0)}, write.lines);
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=0000012346"}).status);

  // The record as the store keeps it: GBK text, network-order address.
  const Scan scan = ScanLog(DailyName(0));
  ASSERT_EQ(2u, scan.records.size());
  EXPECT_STREQ("\xd5\xc5\xc8\xfd", scan.records[0].user_name);
  EXPECT_EQ(0, std::memcmp("\xc0\xa8\x01\x17", &scan.records[0].client_ip, 4));

  CQelKavenorIDLog reader;  // the first one counts as uploaded
  ID_LOG_RECORD record;
  ASSERT_EQ(1, reader.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  ASSERT_EQ(1, reader.RefreshLogPointer(sizeof record));

  const ToolRun dump = Tool({"idlog", "dump", DailyName(0)});
  EXPECT_EQ(0, dump.status);
  ASSERT_EQ(3u, dump.lines.size());
  EXPECT_NE(std::string::npos,
            dump.lines[0].find("\"signature\":\"m3kqv7Hweld52pan\",\"version\":21,"
                               "\"upload_pointer\":477,\"audit_pointer\":100,\"frame_size\":377,"
                               "\"records\":2}"))
      << dump.lines[0];
  const std::string& first = dump.lines[1];
  for (const char* part :
       {"{\"offset\":100,\"uploaded\":true,\"audited\":false,\"client_ip\":\"192.168.1.23\"",
        "\"user_name\":\"张三\"", "\"card_number\":\"0000012345\"", "\"card_kind\":3",
        "\"event_kind\":0", "\"event_time\":\"2024-06-11 20:15:03\"", "\"check_time\":-7",
        "\"billing_code\":956", "\"online_value\":0}"}) {
    EXPECT_NE(std::string::npos, first.find(part)) << part << "\n" << first;
  }
  EXPECT_NE(std::string::npos, dump.lines[2].find("\"offset\":477,\"uploaded\":false"));
}

TEST_F(IdLogToolTest, DamageIsReportedNotHidden) {
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=1"}).status);
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=2"}).status);
  const std::string name = DailyName(0);
  std::string bytes = ReadBytes(name);
  bytes[100 + 10] ^= 1;
  WriteBytes(name, bytes + "torn");

  const ToolRun dump = Tool({"idlog", "dump", name});
  EXPECT_EQ(1, dump.status);
  ASSERT_EQ(4u, dump.lines.size());
  EXPECT_NE(std::string::npos,
            dump.lines[1].find("{\"offset\":100,\"error\":\"checksum mismatch\",\"frame\":\""));
  EXPECT_NE(std::string::npos, dump.lines[2].find("\"card_number\":\"2\""));
  EXPECT_EQ("{\"offset\":854,\"error\":\"torn frame\",\"bytes\":4}", dump.lines[3]);

  WriteBytes(name, "short");
  const ToolRun shorter = Tool({"idlog", "dump", name});
  EXPECT_EQ(1, shorter.status);
  ASSERT_EQ(1u, shorter.lines.size());
  EXPECT_NE(std::string::npos, shorter.lines[0].find("\"error\":\"shorter than its header\""));
}

TEST_F(IdLogToolTest, BadArgumentsAreRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"idlog"},
           {"idlog", "dump"},
           {"idlog", "write", "today", "nosuchfield=1"},
           {"idlog", "write", "today", "card_kind=x"},
           {"idlog", "write", "today", "billing_code=70000"},
           {"idlog", "write", "today", "client_ip=1.2.3"},
           {"idlog", "write", "today", "machine_name=" + std::string(30, 'm')}}) {
    EXPECT_EQ(2, Tool(args).status) << args.back();
  }
  EXPECT_EQ(1, Tool({"idlog", "dump", site_.dir() + "/missing.log"}).status);
}

}  // namespace
}  // namespace ostrel::testing
