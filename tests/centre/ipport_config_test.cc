/*
 * Tests CIpPortConfig, which keeps the bar ID, the centre host and port and the audit IP and port
 * in a 10432-byte record. It saves that record, sealed with Rc4FileKey, as ipportconfig.ini in the
 * site's host directory. Decrypt and Int32At read the file back so the tests can check byte
 * offsets, defaults and the CRC32 of the first 10428 bytes, which is kept in the last four.
 * Setters save at once and clip their strings. A damaged file fails to load and leaves the object
 * as it was, and a save over a rejected file first keeps that file as .bad. The last test runs the
 * address tool, which must check every assignment before it writes anything.
 */
#include "centre/ipport_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "crypto/crc32.h"
#include "crypto/rc4.h"
#include "platform/env.h"
#include "testing/program_run.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

// Uses EXPECT because gtest's ASSERT macros only work in functions that return void. On failure
// the string comes back empty and the later checks fail instead.
std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadFile(path, &bytes));
  return bytes;
}

// A failed ASSERT here ends only this helper, not the calling test.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(platform::WriteFileAtomic(path, bytes).ok());
}

// The plain record of the file as it lies on disk.
std::string Decrypt(const std::string& sealed) {
  // RC4 is a stream cipher, so the plain record is exactly as long as the sealed bytes.
  std::string plain(sealed.size(), '\0');
  EXPECT_EQ(Rc4FileKey(sealed.data(), static_cast<int>(sealed.size()), plain.data(),
                       static_cast<int>(plain.size())),
            1);
  return plain;
}

// memcpy reads in host byte order and works at unaligned offsets such as 117 and 121.
int32_t Int32At(const std::string& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

class IpPortConfigTest : public ::testing::Test {
 protected:
  ostrel::testing::TempSite site_;
};

TEST_F(IpPortConfigTest, WithoutFileTheDefaultsHold) {
  CIpPortConfig config;
  EXPECT_EQ(config.Load(), 0);
  char text[64] = {};
  EXPECT_EQ(config.GetBarId(text, sizeof text), 0);
  EXPECT_EQ(config.GetCenterHost(text, sizeof text), 0);
  EXPECT_EQ(config.GetAuditIp(text, sizeof text), 0);
  EXPECT_EQ(config.GetCenterPort(), 5000);
  EXPECT_EQ(config.GetAuditPort(), 0);
  // A Load that finds no file creates none.
  EXPECT_FALSE(platform::PathExists(CIpPortConfig::FilePath()));
}

TEST_F(IpPortConfigTest, SavedFileHoldsTheRecordSealedUnderTheFileKey) {
  CIpPortConfig config;
  // The setter itself writes the file; no Save call comes before the file is read.
  ASSERT_EQ(config.SetBarId("1234567890"), 1);
  EXPECT_EQ(CIpPortConfig::FilePath(), site_.host_dir() + "/ipportconfig.ini");
  std::string plain = Decrypt(ReadFileBytes(CIpPortConfig::FilePath()));
  // 10428 bytes of record plus the 4-byte CRC that follows them.
  ASSERT_EQ(plain.size(), 10432u);
  EXPECT_EQ(plain.substr(0, 16), std::string("1234567890\0\0\0\0\0\0", 16));
  // 5000 at offset 88 is the centre port that GetCenterPort reports by default. The other values
  // are checked as stored.
  const std::pair<size_t, int32_t> ints[] = {{88, 5000},  {92, 7777},  {96, 4500}, {100, 4501},
                                             {104, 6500}, {108, 8001}, {112, 2},   {117, 1001},
                                             {121, 0},    {308, 0}};
  for (auto [offset, value] : ints) EXPECT_EQ(Int32At(plain, offset), value) << offset;
  // A one-byte field at 116 directly followed by an int32 at 117 shows the record is packed with
  // no padding.
  EXPECT_EQ(plain[116], 1);
  EXPECT_EQ(plain[187], 2);
  // The CRC covers bytes 0 to 10427 and is stored right after them, at 10428.
  EXPECT_EQ(static_cast<uint32_t>(Int32At(plain, 10428)), Crc32(plain.data(), 10428));
}

TEST_F(IpPortConfigTest, SettersSaveAtOnceAndAreBounded) {
  {
    CIpPortConfig config;
    // Twenty digits are stored as the first 16.
    ASSERT_EQ(config.SetBarId("12345678901234567890"), 1);
    ASSERT_EQ(config.SetCenterHost("centre.example.invalid"), 1);
    ASSERT_EQ(config.SetAuditIp("127.100.200.201.1234"), 1);  // 20 characters
    ASSERT_EQ(config.SetAuditPort(8998), 1);
    ASSERT_EQ(config.SetHostFromCafe(1), 1);
  }
  // A fresh object, with no explicit Load, already holds what the setters saved.
  CIpPortConfig config;
  char text[64] = {};
  ASSERT_EQ(config.GetBarId(text, sizeof text), 1);
  EXPECT_STREQ(text, "1234567890123456");
  ASSERT_EQ(config.GetCenterHost(text, sizeof text), 1);
  EXPECT_STREQ(text, "centre.example.invalid");
  ASSERT_EQ(config.GetAuditIp(text, sizeof text), 1);
  // Twenty characters come back as 19, because the audit IP field keeps room for its terminator.
  // The bar ID above came back with all 16 of its characters.
  EXPECT_STREQ(text, "127.100.200.201.123");
  EXPECT_EQ(config.GetAuditPort(), 8998);
  EXPECT_EQ(int32_t{config.record().host_from_cafe}, 1);

  // A host of the full 36 characters into a 20-byte buffer: 19 and the end.
  ASSERT_EQ(config.SetCenterHost(std::string(40, 'h').c_str()), 1);
  char small[24];
  std::memset(small, '#', sizeof small);
  ASSERT_EQ(config.GetCenterHost(small, 20), 1);
  EXPECT_EQ(std::string(small), std::string(19, 'h'));
  // Bytes past the size given to the getter stay '#'.
  EXPECT_EQ(std::string(small + 20, 4), "####");
  // The record itself holds 36 characters with no terminator; only the getter clips the text to
  // fit the caller's buffer.
  EXPECT_EQ(std::string(config.record().centre_host, 36), std::string(36, 'h'));
}

TEST_F(IpPortConfigTest, FieldsOfOtherProgramsSurviveASave) {
  {
    CIpPortConfig config;
    IPPORT_CONFIG* r = config.mutable_record();
    std::memcpy(r->unknown_text_16, "other program", 13);
    r->unknown_port_92 = 1;
    r->unknown_count_187 = 0;  // kept as it is, though out of range
    std::memcpy(r->unknown_text_188, "kept", 4);
    r->unknown_value_332 = 0xBEEF;
    r->zero_334[10093] = 0x5A;
    ASSERT_EQ(config.Save(), 1);
  }
  std::string before = Decrypt(ReadFileBytes(CIpPortConfig::FilePath()));
  ASSERT_EQ(CIpPortConfig().SetBarId("BAR"), 1);
  std::string after = Decrypt(ReadFileBytes(CIpPortConfig::FilePath()));
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 3), "BAR");
  // Everything from the end of the 16-byte bar ID up to the CRC is byte for byte unchanged. The
  // CRC itself differs, because the bar ID did.
  EXPECT_EQ(after.substr(16, 10428 - 16), before.substr(16, 10428 - 16));
}

TEST_F(IpPortConfigTest, DamagedFilesLeaveTheDefaults) {
  ASSERT_EQ(CIpPortConfig().SetCenterHost("127.0.0.9"), 1);
  const std::string good = ReadFileBytes(CIpPortConfig::FilePath());
  std::string last_changed = good;
  // RC4 XORs a keystream, so flipping a bit of the sealed file flips the same bit of the plain
  // record, and the CRC no longer matches.
  last_changed.back() ^= 0x01;
  std::string middle_changed = good;
  middle_changed[60] ^= 0x80;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"last byte changed", last_changed},
      {"host byte changed", middle_changed},
      {"empty", ""},
      {"plain zeros", std::string(10432, '\0')},
      {"a few bytes", "garbage"},
  };
  // Each case writes its bytes over the file and loads them into a fresh object, which must keep
  // the default host and port.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    WriteFileBytes(CIpPortConfig::FilePath(), k.bytes);
    CIpPortConfig config;
    EXPECT_EQ(config.Load(), 0);
    char host[64] = {};
    EXPECT_EQ(config.GetCenterHost(host, sizeof host), 0);
    EXPECT_EQ(config.GetCenterPort(), 5000);
  }
  // Bytes behind the record are not read.
  WriteFileBytes(CIpPortConfig::FilePath(), good + "trailing bytes");
  CIpPortConfig config;
  // Only the first 10432 bytes are read. A file that is too long still loads, while one that is a
  // byte short does not.
  EXPECT_EQ(config.Load(), 1);
  char host[64] = {};
  ASSERT_EQ(config.GetCenterHost(host, sizeof host), 1);
  EXPECT_STREQ(host, "127.0.0.9");
}

TEST_F(IpPortConfigTest, ADamagedFileIsKeptAsideBeforeASaveReplacesIt) {
  const std::string path = CIpPortConfig::FilePath();
  const std::string bad = path + ".bad";
  // Two saves over a good file create no .bad file.
  ASSERT_EQ(CIpPortConfig().SetCenterHost("127.0.0.9"), 1);
  ASSERT_EQ(CIpPortConfig().SetBarId("B1"), 1);
  EXPECT_FALSE(platform::PathExists(bad)) << "a good file replaced is no rejected file";

  std::string damaged = ReadFileBytes(path);
  damaged[300] ^= 0x01;
  WriteFileBytes(path, damaged);
  EXPECT_EQ(CIpPortConfig().Load(), 0);
  EXPECT_FALSE(platform::PathExists(bad)) << "reading alone changes nothing";

  // The save after the failed load writes the defaults plus B2, and moves the damaged bytes to
  // .bad first.
  ASSERT_EQ(CIpPortConfig().SetBarId("B2"), 1);  // saved over the defaults
  EXPECT_EQ(ReadFileBytes(bad), damaged);
  // Only the latest rejected file is kept.
  WriteFileBytes(path, "short");
  ASSERT_EQ(CIpPortConfig().SetBarId("B3"), 1);
  // The second rejected file replaces the first in .bad.
  EXPECT_EQ(ReadFileBytes(bad), "short");
  char bar_id[32] = {};
  ASSERT_EQ(CIpPortConfig().GetBarId(bar_id, sizeof bar_id), 1);
  EXPECT_STREQ(bar_id, "B3");
}

TEST_F(IpPortConfigTest, FailedLoadKeepsWhatTheObjectHeld) {
  CIpPortConfig config;
  ASSERT_EQ(config.SetBarId("KEPT"), 1);
  WriteFileBytes(CIpPortConfig::FilePath(), "short");
  // The failed Load leaves the record as it was, rather than putting back the defaults.
  EXPECT_EQ(config.Load(), 0);
  char bar_id[32] = {};
  ASSERT_EQ(config.GetBarId(bar_id, sizeof bar_id), 1);
  EXPECT_STREQ(bar_id, "KEPT");
}

// "ostrel-tool address set", run for real: every assignment is checked
// before the file is written, and a refused one names its field and size.
TEST_F(IpPortConfigTest, AddressToolRefusesValuesThatDoNotFit) {
  const struct {
    std::string assignment;
    std::string message;
  } cases[] = {
      {"centre_host=" + std::string(100000, 'h'), "centre_host: at most 35 characters"},
      {"centre_host=" + std::string(36, 'h'), "centre_host: at most 35 characters"},
      {"centre_host=中心😀", "centre_host: has characters that GBK cannot hold"},
      {"bar_id=" + std::string(17, '1'), "bar_id: at most 16 characters"},
      {"centre_port=65536", "centre_port: a port from 0 to 65535"},
      {"centre_port=50x", "centre_port: a port from 0 to 65535"},
      {"audit_port=" + std::string(100000, '9'), "audit_port: a port from 0 to 65535"},
      {"audit_ip=" + std::string(20, '1'), "audit_ip: a dotted IPv4 address"},
      {"audit_ip=audit.example", "audit_ip: a dotted IPv4 address"},
      {"centre_hots=1.2.3.4", "centre_hots: no such field"},
      {"centre_host", "centre_host: FIELD=VALUE expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A good assignment first: it must not be written either.
    const testing::ProgramRun run = testing::RunProgram(
        {OSTREL_TOOL_PATH, "address", "set", "centre_host=127.0.0.1", c.assignment});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("ostrel-tool address: " + c.message), std::string::npos)
        << run.output.substr(0, 300);
    // Even with 100000-character values the output stays short, so the message names only the
    // field and its limit.
    EXPECT_LT(run.output.size(), 300u) << "the value is not echoed back";
    EXPECT_FALSE(platform::PathExists(CIpPortConfig::FilePath()));
  }

  const testing::ProgramRun set =
      testing::RunProgram({OSTREL_TOOL_PATH, "address", "set", "bar_id=" + std::string(16, '1'),
                           "centre_host=" + std::string(35, 'h'), "centre_port=65535",
                           "audit_ip=10.1.2.3", "audit_port=0"});
  ASSERT_EQ(set.status, 0) << set.output;
  CIpPortConfig config;
  EXPECT_EQ(std::string(config.record().bar_id, 16), std::string(16, '1'));
  // The tool's 35-character limit leaves a terminator in the field, which EXPECT_STREQ relies on;
  // SetCenterHost on its own can fill all 36 bytes.
  EXPECT_STREQ(config.record().centre_host, std::string(35, 'h').c_str());
  EXPECT_EQ(config.GetCenterPort(), 65535);
  EXPECT_STREQ(config.record().audit_ip, "10.1.2.3");
}

}  // namespace
}  // namespace ostrel
