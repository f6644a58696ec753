// ostrel-tool idlog, run as a process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/program_run.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

// The exit status and every stdout line of one tool run, as Tool collects them.
struct ToolRun {
  int status;
  std::vector<std::string> lines;
};

// Puts the tool's path first as the program to run, collects every line the child prints until its
// output ends, and only then waits for the exit status.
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
  // A write prints the name of the file it wrote to, here today's plain daily log.
  ASSERT_EQ(std::vector<std::string>{DailyName(0)}, write.lines);
  // A second record with only card_number set; the dump below shows it as the second frame.
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=0000012346"}).status);

  // The record as the store keeps it: GBK text, network-order address.
  const Scan scan = ScanLog(DailyName(0));
  ASSERT_EQ(2u, scan.records.size());
  EXPECT_STREQ("\xd5\xc5\xc8\xfd", scan.records[0].user_name);
  EXPECT_EQ(0, std::memcmp("\xc0\xa8\x01\x17", &scan.records[0].client_ip, 4));

  // Reading the first record and then refreshing by one record size moves upload_pointer from the
  // header end at 100 to 100 + 377 = 477. The dump then reports that value.
  CQelKavenorIDLog reader;  // the first one counts as uploaded
  ID_LOG_RECORD record;
  ASSERT_EQ(1, reader.ReadNewGameLog(&record, sizeof record, 0, nullptr, 0));
  ASSERT_EQ(1, reader.RefreshLogPointer(sizeof record));

  const ToolRun dump = Tool({"idlog", "dump", DailyName(0)});
  EXPECT_EQ(0, dump.status);
  // One header line, then one line per record.
  ASSERT_EQ(3u, dump.lines.size());
  EXPECT_NE(std::string::npos,
            dump.lines[0].find("\"signature\":\"m3kqv7Hweld52pan\",\"version\":21,"
                               "\"upload_pointer\":477,\"audit_pointer\":100,\"frame_size\":377,"
                               "\"records\":2}"))
      << dump.lines[0];
  const std::string& first = dump.lines[1];
  // Each part is looked for on its own, so the test does not check the order of the fields after
  // the leading offset.
  for (const char* part :
       {"{\"offset\":100,\"uploaded\":true,\"audited\":false,\"client_ip\":\"192.168.1.23\"",
        "\"user_name\":\"张三\"", "\"card_number\":\"0000012345\"", "\"card_kind\":3",
        "\"event_kind\":0", "\"event_time\":\"2024-06-11 20:15:03\"", "\"check_time\":-7",
        "\"billing_code\":956", "\"online_value\":0}"}) {
    EXPECT_NE(std::string::npos, first.find(part)) << part << "\n" << first;
  }
  // The second record starts one frame after the first (100 + 377 = 477) and lies at the upload
  // pointer, so it is not yet uploaded.
  EXPECT_NE(std::string::npos, dump.lines[2].find("\"offset\":477,\"uploaded\":false"));
}

TEST_F(IdLogToolTest, DamageIsReportedNotHidden) {
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=1"}).status);
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=2"}).status);
  const std::string name = DailyName(0);
  std::string bytes = ReadBytes(name);
  // Flipping one bit ten bytes into the first frame breaks its checksum but leaves its length
  // intact.
  bytes[100 + 10] ^= 1;
  // Four stray bytes after the last full frame form a torn tail.
  WriteBytes(name, bytes + "torn");

  const ToolRun dump = Tool({"idlog", "dump", name});
  // Damage gives status 1, yet the dump still lists every frame: the header, the damaged first
  // frame, the intact second one and the torn tail.
  EXPECT_EQ(1, dump.status);
  ASSERT_EQ(4u, dump.lines.size());
  EXPECT_NE(std::string::npos,
            dump.lines[1].find("{\"offset\":100,\"error\":\"checksum mismatch\",\"frame\":\""));
  EXPECT_NE(std::string::npos, dump.lines[2].find("\"card_number\":\"2\""));
  // The tail starts after two whole frames (100 + 2 × 377 = 854), and its length is the four bytes
  // appended.
  EXPECT_EQ("{\"offset\":854,\"error\":\"torn frame\",\"bytes\":4}", dump.lines[3]);

  // Five bytes are fewer than the 100-byte header, so only an error line is printed.
  WriteBytes(name, "short");
  const ToolRun shorter = Tool({"idlog", "dump", name});
  EXPECT_EQ(1, shorter.status);
  ASSERT_EQ(1u, shorter.lines.size());
  EXPECT_NE(std::string::npos, shorter.lines[0].find("\"error\":\"shorter than its header\""));
}

// Usage and value errors give status 2. This is kept apart from the 1 given for a file that is
// missing or damaged.
TEST_F(IdLogToolTest, BadArgumentsAreRefused) {
  // In order: no command, dump with no file, an unknown field, a non-numeric card_kind,
  // billing_code above 65535, a three-part address, and a 30-character machine_name.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"idlog"},
           {"idlog", "dump"},
           {"idlog", "write", "today", "nosuchfield=1"},
           {"idlog", "write", "today", "card_kind=x"},
           {"idlog", "write", "today", "billing_code=70000"},
           {"idlog", "write", "today", "client_ip=1.2.3"},
           {"idlog", "write", "today", "machine_name=" + std::string(30, 'm')}}) {
    // args.back() names the failing case in the failure message.
    EXPECT_EQ(2, Tool(args).status) << args.back();
  }
  EXPECT_EQ(1, Tool({"idlog", "dump", site_.dir() + "/missing.log"}).status);
}

// A value that does not fit its field is refused with the field's name and
// size, and nothing is written: a cut card number would be another card.
TEST_F(IdLogToolTest, ValuesThatDoNotFitAreRefusedByName) {
  // Each case pairs one bad assignment with the start of the message expected for it.
  const struct {
    std::string assignment;
    std::string message;
  } cases[] = {
      {"card_number=" + std::string(120000, '7'), "card_number: at most 29 characters"},
      {"card_number=" + std::string(30, '7'), "card_number: at most 29 characters"},
      {"user_name=" + std::string(20, 'x') + "张三王五李", "user_name: at most 29 characters"},
      {"reg_text3=" + std::string(13, 'r'), "reg_text3: at most 12 characters"},
      {"event_time=" + std::string(20, '1'), "event_time: at most 19 characters"},
      {"user_name=x😀", "user_name: has characters that GBK cannot hold"},
      {"check_time=" + std::string(120000, '9'), "check_time: a number from -2147483648 to"},
      {"billing_code=65536", "billing_code: a number from 0 to 65535"},
      {"event_kind=-1", "event_kind: a number from 0 to 255"},
      {"client_ip=1.2.3.4" + std::string(100, '0'), "client_ip: a dotted IPv4 address"},
      {"no_such=1", "no_such: no such field"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A valid card_number comes first, so each refusal is caused by the case's own assignment.
    const ProgramRun run =
        RunProgram({OSTREL_TOOL_PATH, "idlog", "write", "today", "card_number=1", c.assignment});
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output.substr(0, 300);
    // The 120000-character values would make the output long if they were echoed. Output under 300
    // bytes shows that only the field's name and limit are printed.
    EXPECT_LT(run.output.size(), 300u) << "the value is not echoed back";
  }
  // No case created the log, so the whole write is refused, not just the bad field.
  EXPECT_FALSE(platform::PathExists(DailyName(0)));
  // The largest values that fit are taken whole.
  ASSERT_EQ(0, Tool({"idlog", "write", "today", "card_number=" + std::string(29, '7'),
                     "user_name=" + std::string(25, 'x') + "张三", "check_time=-2147483648"})
                   .status);
  // The limits count GBK bytes. 25 ASCII characters plus two two-byte characters make 29 and are
  // accepted, while the refused 20 plus five such characters make 30.
  const Scan scan = ScanLog(DailyName(0));
  ASSERT_EQ(1u, scan.records.size());
  EXPECT_EQ(std::string(29, '7'), scan.records[0].card_number);
  // The name is stored in GBK, so the two characters become the same four bytes checked in the
  // first test.
  EXPECT_EQ(std::string(25, 'x') + "\xd5\xc5\xc8\xfd", scan.records[0].user_name);
}

// Without a working GBK converter no text can be stored: the write fails
// with the field named instead of storing an empty name.
TEST_F(IdLogToolTest, AConverterThatCannotLoadWritesNothing) {
  // The GCONV_PATH passed below points glibc's iconv at this directory, where the GBK converter
  // cannot load.
  MakeBrokenGbkConverter(site_.dir() + "/gconv");
  const ProgramRun run = RunProgram(
      {OSTREL_TOOL_PATH, "idlog", "write", "today", "card_number=0000012345", "user_name=张三"},
      {{"GCONV_PATH", site_.dir() + "/gconv"}});
  EXPECT_NE(0, run.status);
  // card_number is the field named, though it holds only digits, so text fields are converted even
  // when they are plain ASCII.
  EXPECT_NE(std::string::npos, run.output.find("card_number: cannot be converted to GBK"))
      << run.output;
  // Nothing is written, not even the card_number given first.
  EXPECT_FALSE(platform::PathExists(DailyName(0)));
}

}  // namespace
}  // namespace ostrel::testing
