// The named fields and the operator's tool that shows and edits them.
#include "versioncfg/version_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/program_run.h"
#include "testing/temp_site.h"
#include "versioncfg/version_config.h"
#include "versioncfg/version_file.h"

namespace ostrel {
namespace {

using testing::ChildProcess;
using testing::TempSite;

// Marks each payload byte that a named field covers, so any two fields sharing a byte trip the
// EXPECT_FALSE. Looking a field up by name must return that very table entry. tool_440, though a
// member of the record, must not be reachable by name.
TEST(VersionFieldsTest, EveryFieldLiesInsideTheRecordAndNoneOverlap) {
  std::vector<bool> used(kVersionRecordSize, false);
  for (const VersionField& field : VersionFields()) {
    SCOPED_TRACE(field.name);
    ASSERT_LE(field.offset + field.size, kVersionPayloadSize);
    for (size_t i = field.offset; i < field.offset + field.size; ++i) {
      EXPECT_FALSE(used[i]);
      used[i] = true;
    }
    EXPECT_EQ(&field, FindVersionField(field.name));
  }
  EXPECT_EQ(nullptr, FindVersionField("tool_440"));
}

// Numbers are stored little-endian at fixed byte offsets. 0x1234 in billing_system puts 0x34 at
// 464 and 0x12 at 465. Port 8080, which is 0x1F90, puts 0x90 at 757 and 0x1F at 758.
TEST(VersionFieldsTest, NumbersAndTextsLandAtTheirOffsets) {
  VersionConfigRecord record;
  SetVersionDefaults(&record);
  SetFieldNumber(&record, *FindVersionField("billing_system"), 0x1234);
  SetFieldNumber(&record, *FindVersionField("upload_kind"), 2);
  SetFieldNumber(&record, *FindVersionField("download_server_port"), 8080);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(0x34, bytes[464]);
  EXPECT_EQ(0x12, bytes[465]);
  EXPECT_EQ(2, bytes[517]);
  EXPECT_EQ(8080u, bytes[757] | bytes[758] << 8);
  EXPECT_EQ(0x1234u, GetFieldNumber(record, *FindVersionField("billing_system")));

  const VersionField& url = *FindVersionField("logon_url");
  // logon_url holds 30 characters plus the terminating NUL, so 31 are refused. The refused set
  // leaves the 30 written before it in place.
  EXPECT_TRUE(SetFieldText(&record, url, std::string(30, 'u')));
  EXPECT_FALSE(SetFieldText(&record, url, std::string(31, 'u'))) << "no room for the terminator";
  EXPECT_EQ(std::string(30, 'u'), GetFieldText(record, url));

  const VersionField& types = *FindVersionField("selected_id_types");
  // selected_id_types is an array of texts, and the last argument picks entry 3 of it in both the
  // setter and the getter.
  EXPECT_TRUE(SetFieldText(&record, types, "ab", 3));
  EXPECT_STREQ("ab", record.selected_id_types[3]);
  EXPECT_EQ("ab", GetFieldText(record, types, 3));
}

TEST(VersionFieldsTest, BillingSystemNames) {
  EXPECT_STREQ("PUBWIN2009", BillingSystemName(13));
  EXPECT_STREQ("Pubwin2007", BillingSystemName(16));
  // 未指定
  EXPECT_STREQ("\xce\xb4\xd6\xb8\xb6\xa8", BillingSystemName(14));
  // Code 14 must give the same text as code 0, compared by content.
  EXPECT_STREQ(BillingSystemName(0), BillingSystemName(14));
}

// ostrel-tool, run for real.
class ConfigToolTest : public ::testing::Test {
 protected:
  // Runs the built tool with the given arguments, reads its output to the end and then waits for
  // it, returning the exit status. The output is kept only when `out` is given.
  int Tool(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv = {OSTREL_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess tool(argv);
    std::string output = tool.ReadAll();
    if (out != nullptr) *out = output;
    return tool.Wait();
  }

  // This is the version file inside the temporary site's host directory, which the tests below
  // expect the tool to read and write.
  std::string FilePath() const { return site_.host_dir() + "/qelversion.cfg"; }

  // Starts from a zeroed record, so a failed read yields zeros and a failed expectation instead of
  // leftover bytes.
  VersionConfigRecord ReadRecord() {
    VersionConfigRecord record = {};
    EXPECT_TRUE(ReadVersionFile(FilePath(), &record));
    return record;
  }

  TempSite site_;
};

// The target directory does not exist yet, so init must create it and write the defaults; the
// comparison covers the payload bytes only. A second init must leave an existing file alone, which
// the changed remark surviving shows.
TEST_F(ConfigToolTest, SiteInitWritesTheDefaultsAndKeepsWhatIsThere) {
  std::string dir = site_.dir() + "/new/site";
  std::string out;
  ASSERT_EQ(0, Tool({"site", "init", dir}, &out));
  VersionConfigRecord record = {};
  ASSERT_TRUE(ReadVersionFile(dir + "/qelversion.cfg", &record));
  VersionConfigRecord defaults;
  SetVersionDefaults(&defaults);
  EXPECT_EQ(0, std::memcmp(&defaults, &record, kVersionPayloadSize));

  record.remark[0] = 'r';
  ASSERT_TRUE(WriteVersionFile(dir + "/qelversion.cfg", &record).ok());
  ASSERT_EQ(0, Tool({"site", "init", dir}, &out));
  ASSERT_TRUE(ReadVersionFile(dir + "/qelversion.cfg", &record));
  EXPECT_EQ('r', record.remark[0]);
}

TEST_F(ConfigToolTest, SetChangesOneFieldAndKeepsTheToolSettings) {
  VersionConfigRecord original;
  SetVersionDefaults(&original);
  // tool_658 and tool_440 get non-default values that no named field covers. Any set that rewrote
  // them from the defaults would therefore show up in the comparison.
  for (size_t i = 0; i < sizeof(original.tool_658); ++i) original.tool_658[i] = uint8_t(i + 3);
  original.tool_440 = 9;
  ASSERT_TRUE(WriteVersionFile(FilePath(), &original).ok());

  struct Case {
    const char* name;
    const char* value;
    size_t offset;
    std::string bytes;
  } cases[] = {
      {"field_encoding", "1", 48, std::string("\x01\0\0\0", 4)},
      {"hardware_audit_mode", "0x1", 156, std::string("\x01\0\0\0", 4)},
      {"barcode_enrichment", "255", 451, "\xff"},
      {"upload_kind", "2", 517, "\x02"},
      {"download_server_ip", "10.1.2.3", 743, "\x0a\x01\x02\x03"},
      {"download_server_port", "8080", 757, std::string("\x90\x1f\0\0", 4)},
      {"billing_system", "32768", 464, std::string("\0\x80", 2)},
      // 备注 in GBK, given in UTF-8
      {"remark", "\xe5\xa4\x87\xe6\xb3\xa8", 273, std::string("\xb1\xb8\xd7\xa2\0", 5)},
      {"selected_id_types", "A,B", 52, std::string("A\0\0\0\0\0\0\0\0\0B\0", 12)},
  };
  // Each case's bytes are laid onto `expected` and never undone, so every later comparison also
  // checks that the earlier sets were kept. For example, 32768 is 0x8000 and is stored as 00 80 at
  // 464, while 8080 becomes 90 1f 00 00 at 757. The hex "0x1" is accepted, the remark arrives as
  // GBK with its NUL, and "A,B" puts A at 52 and B ten bytes later at 62.
  VersionConfigRecord expected = original;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, Tool({"config", "set", c.name, c.value}));
    std::memcpy(reinterpret_cast<char*>(&expected) + c.offset, c.bytes.data(), c.bytes.size());
    VersionConfigRecord now = ReadRecord();
    EXPECT_EQ(0, std::memcmp(&expected, &now, kVersionPayloadSize));
  }
}

// Every refused value must exit with status 2 and name the field in a short output that does not
// echo the value, including the 100000-character remark. It must also leave no file behind, since
// none existed before.
TEST_F(ConfigToolTest, SetRefusesBadValuesAndDamagedFiles) {
  const struct {
    std::vector<std::string> args;
    std::string message;  // on its output, naming the field
  } bad[] = {
      {{"upload_kind", "256"}, "upload_kind: a number from 0 to 255"},
      {{"audit_port", "-1"}, "audit_port: a number from 0 to 4294967295"},
      {{"audit_ip", "1.2.3"}, "audit_ip: a dotted IPv4 address"},
      {{"audit_ip", "1.2.3.256"}, "audit_ip: a dotted IPv4 address"},
      {{"logon_url", std::string(31, 'x')}, "logon_url: at most 30 characters"},
      {{"remark", std::string(100000, 'x')}, "remark: at most 100 characters"},
      {{"remark", "x\xf0\x9f\x98\x80"}, "remark: has characters that GBK cannot hold"},
      {{"selected_id_types", "A,123456789"}, "selected_id_types: each ID type: at most 8"},
      {{"selected_id_types", "1,2,3,4,5,6,7,8,9,10,11"}, "selected_id_types: at most 10 ID types"},
      {{"no_such_field", "1"}, "no field 'no_such_field'"},
      {{"tool_440", "1"}, "no field 'tool_440'"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {OSTREL_TOOL_PATH, "config", "set"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const testing::ProgramRun run = testing::RunProgram(argv);
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output.substr(0, 200);
    EXPECT_LT(run.output.size(), 300u) << "the value is not echoed back";
    EXPECT_FALSE(platform::PathExists(FilePath()));
  }

  // A damaged file of 2540 'z' bytes makes both set and show exit with 1. set must leave the
  // file's bytes exactly as they were.
  ASSERT_TRUE(platform::WriteFileAtomic(FilePath(), std::string(2540, 'z')).ok());
  EXPECT_EQ(1, Tool({"config", "set", "upload_kind", "1"}));
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(FilePath(), &bytes));
  EXPECT_EQ(std::string(2540, 'z'), bytes);
  EXPECT_EQ(1, Tool({"config", "show"}));
}

// After two sets, show must list each table field by its quoted name and give labels in UTF-8
// followed by their values. It must show usable_billing_systems as a list of system names and an
// address as 0.0.0.0.
TEST_F(ConfigToolTest, ShowListsEveryNamedFieldWithItsLabelInUtf8) {
  ASSERT_EQ(0, Tool({"config", "set", "logon_url", "http://x.example/"}));
  ASSERT_EQ(0, Tool({"config", "set", "usable_billing_systems", "3"}));
  std::string out;
  ASSERT_EQ(0, Tool({"config", "show"}, &out));
  for (const VersionField& field : VersionFields()) {
    EXPECT_NE(std::string::npos, out.find("\"name\": \"" + std::string(field.name) + "\""))
        << field.name;
  }
  // "版本号", then the value; the usable systems by name.
  EXPECT_NE(std::string::npos,
            out.find("\"label\": \"\xe7\x89\x88\xe6\x9c\xac\xe5\x8f\xb7\", \"value\": 29"));
  EXPECT_NE(std::string::npos, out.find("\"value\": \"http://x.example/\""));
  EXPECT_NE(std::string::npos, out.find("\"systems\": [\"\xe4\xb8\x87\xe8\xb1\xa1"
                                        "2004\", "));
  EXPECT_NE(std::string::npos, out.find("\"value\": \"0.0.0.0\""));
}

}  // namespace
}  // namespace ostrel
