// The version configuration as real processes see it: each test's accessors
// run in forked children, since the first accessor of a process is the one
// that fills the shared block.
#include "versioncfg/version_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "crypto/crc32.h"
#include "crypto/rc4.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"
#include "text/versioncfg_texts.h"
#include "versioncfg/version_file.h"

namespace ostrel {
namespace {

using testing::ChildProcess;
using testing::TempSite;

class VersionConfigTest : public ::testing::Test {
 protected:
  // The file lives in the site's host directory unless a product directory is registered, as in
  // ProductDirectoryComesFromExePath.
  std::string FilePath() const { return site_.host_dir() + "/qelversion.cfg"; }

  // A record with the defaults and some values no default has, in named
  // fields and in the configuration tool's own bytes.
  static VersionConfigRecord Customised() {
    VersionConfigRecord record;
    SetVersionDefaults(&record);
    record.machine_report_interval = 60;
    record.hardware_audit_mode = 1;
    std::strcpy(record.remark, "remark");
    // tool_440, tool_518, tool_868 and unused_931 get non-default bytes so the byte-wise
    // comparisons show that loading and saving carry them unchanged.
    record.tool_440 = 0x5a;
    // Byte i gets i * 7 + 1, wrapping in uint8_t above 255, so neighbouring bytes differ.
    for (size_t i = 0; i < sizeof(record.tool_518); ++i) record.tool_518[i] = uint8_t(i * 7 + 1);
    record.tool_868[50] = 0xee;
    record.unused_931[1604] = 0x77;
    record.audit_port = 7000;
    record.audit_ip = 1u | 2u << 8 | 3u << 16 | 4u << 24;  // 1.2.3.4
    record.version_number_copy = 29;
    return record;
  }

  void WriteRecord(VersionConfigRecord record) {
    ASSERT_TRUE(WriteVersionFile(FilePath(), &record).ok());
  }

  std::string FileBytes() const {
    std::string bytes;
    platform::ReadFile(FilePath(), &bytes);
    return bytes;
  }

  void WriteBytes(const std::string& bytes) {
    ASSERT_TRUE(platform::WriteFileAtomic(FilePath(), bytes).ok());
  }

  VersionConfigRecord ReadRecord() const {
    VersionConfigRecord record;
    SetVersionDefaults(&record);
    // Starts at 0xdeadbeef, so a check for 29 or 20 only passes if ReadVersionFile wrote the
    // field.
    record.version_number = 0xdeadbeef;
    EXPECT_TRUE(ReadVersionFile(FilePath(), &record));
    return record;
  }

  // The block as a fresh process sees it after its first accessor. What the
  // process printed before the record goes to `printed`.
  VersionConfigRecord BlockInFreshProcess(std::string* printed = nullptr) {
    // The child's first VersionConfig fills the shared block; its raw bytes go to stdout after
    // whatever the construction printed.
    ChildProcess child([] {
      VersionConfig config;
      std::fflush(stdout);
      return fwrite(&config.record(), sizeof(VersionConfigRecord), 1, stdout) == 1 ? 0 : 1;
    });
    std::string out = child.ReadAll();
    EXPECT_EQ(0, child.Wait());
    VersionConfigRecord record = {};
    EXPECT_LE(sizeof(record), out.size());
    // Short output gives a zeroed record, after the expectation above has already failed.
    if (out.size() < sizeof(record)) return record;
    // The record is the last sizeof(record) bytes; everything before it is what the child printed.
    std::memcpy(&record, out.data() + out.size() - sizeof(record), sizeof(record));
    if (printed != nullptr) *printed = out.substr(0, out.size() - sizeof(record));
    return record;
  }

  TempSite site_;
};

TEST_F(VersionConfigTest, NoFileWritesTheDefaultsAndRepairsOnlyTheBlock) {
  VersionConfigRecord block = BlockInFreshProcess();
  // These values are repairs made in the block: the file checked below keeps zeros in the audit
  // fields and the version copy.
  EXPECT_EQ(29u, +block.version_number);
  EXPECT_EQ(1u, +block.initialised);
  EXPECT_EQ(8998u, +block.audit_port);
  EXPECT_EQ(kDefaultAuditIp, +block.audit_ip);
  EXPECT_EQ(29, +block.version_number_copy);

  // A full file is 2540 bytes, written here with the defaults.
  ASSERT_EQ(2540u, FileBytes().size());
  VersionConfigRecord file = ReadRecord();
  EXPECT_EQ(29u, +file.version_number);
  EXPECT_EQ(1u, +file.initialised);
  EXPECT_EQ(30u, +file.centre_failure_limit);
  EXPECT_EQ(900u, +file.machine_report_interval);
  EXPECT_EQ(3u, +file.warning_limit);
  EXPECT_EQ(1u, +file.check_names);
  EXPECT_EQ(1u, +file.check_documents);
  EXPECT_EQ(1, +file.automatic_update);
  EXPECT_EQ(1, +file.tool_752);
  EXPECT_STREQ(text::kDefaultRemoteIpFileUrl, file.remote_ip_file_url);
  EXPECT_TRUE(std::string(file.remote_ip_file_url).ends_with("/vokt/shencityipcfg.cfg"));
  EXPECT_EQ(0u, +file.audit_port);
  EXPECT_EQ(0u, +file.audit_ip);
  EXPECT_EQ(0, +file.version_number_copy);
}

TEST_F(VersionConfigTest, ValidFileIsLoadedWhole) {
  VersionConfigRecord written = Customised();
  WriteRecord(written);
  const std::string before = FileBytes();

  VersionConfigRecord block = BlockInFreshProcess();
  // Only the first kVersionPayloadSize bytes are compared.
  EXPECT_EQ(0, std::memcmp(&written, &block, kVersionPayloadSize));
  // The file's bytes are compared before and after the child ran.
  EXPECT_TRUE(before == FileBytes()) << "a valid file is not rewritten";
}

TEST_F(VersionConfigTest, RepairsAfterLoadingLeaveTheFileAlone) {
  VersionConfigRecord written = Customised();
  // Zero audit fields and a zero version copy in a valid file are repaired in the block only.
  written.audit_port = 0;
  written.audit_ip = 0;
  written.version_number_copy = 0;
  WriteRecord(written);

  VersionConfigRecord block = BlockInFreshProcess();
  EXPECT_EQ(8998u, +block.audit_port);
  EXPECT_EQ(kDefaultAuditIp, +block.audit_ip);
  EXPECT_EQ(29, +block.version_number_copy);
  EXPECT_EQ(60u, +block.machine_report_interval);
  // The file still holds 0 after the load.
  EXPECT_EQ(0u, +ReadRecord().audit_port);
}

TEST_F(VersionConfigTest, DamagedFileIsReplacedByTheDefaults) {
  VersionConfigRecord written = Customised();
  WriteRecord(written);
  std::string flipped = FileBytes();
  // One bit changed at byte 1000 must make the whole file fail to load.
  flipped[1000] ^= 0x01;
  const std::string sizes[] = {
      flipped,
      "",
      std::string(481, 'x'),
      std::string(483, 'x'),
      FileBytes().substr(0, 2539),
      std::string(5000, '\0'),
      flipped + "tail",  // longer, but its first 2540 bytes fail
  };
  // Each input must give default values in the block and a rewritten 2540-byte file holding the
  // defaults.
  for (const std::string& bytes : sizes) {
    SCOPED_TRACE(bytes.size());
    WriteBytes(bytes);
    VersionConfigRecord block = BlockInFreshProcess();
    EXPECT_EQ(900u, +block.machine_report_interval);
    EXPECT_EQ(0u, +block.hardware_audit_mode);
    EXPECT_EQ(8998u, +block.audit_port);
    ASSERT_EQ(2540u, FileBytes().size());
    EXPECT_EQ(900u, +ReadRecord().machine_report_interval);
    // The rejected file stays beside it, the latest one only.
    std::string kept;
    ASSERT_TRUE(platform::ReadFile(FilePath() + ".bad", &kept));
    EXPECT_TRUE(kept == bytes);
  }
}

TEST_F(VersionConfigTest, NoFileAndAValidFileKeepNoRejectedCopy) {
  // The first call writes the default file and the second loads it as valid; neither leaves a .bad
  // copy.
  BlockInFreshProcess();
  BlockInFreshProcess();
  EXPECT_FALSE(platform::PathExists(FilePath() + ".bad"));
}

TEST_F(VersionConfigTest, OnlyTheFirstRecordOfALongerFileIsRead) {
  VersionConfigRecord written = Customised();
  WriteRecord(written);
  for (const std::string& tail : {std::string("x"), std::string(100000, '\xa5')}) {
    SCOPED_TRACE(tail.size());
    // The first record's bytes followed by a one-byte or a 100000-byte tail.
    const std::string longer = FileBytes().substr(0, kVersionRecordSize) + tail;
    WriteBytes(longer);
    VersionConfigRecord block = BlockInFreshProcess();
    EXPECT_EQ(0, std::memcmp(&written, &block, kVersionPayloadSize));
    // The tail stays on disk because the file is not rewritten.
    EXPECT_TRUE(longer == FileBytes()) << "a file that loads is not rewritten";
    EXPECT_FALSE(platform::PathExists(FilePath() + ".bad"));
    EXPECT_EQ(60u, +ReadRecord().machine_report_interval);
  }
}

TEST_F(VersionConfigTest, OlderFileIsTakenAndRewrittenAtOnce) {
  VersionConfigRecord older = Customised();
  older.version_number = 20;
  older.version_number_copy = 0;
  older.warning_limit = 9;  // beyond the older 478 bytes: not carried
  // The older file is the record's first kOlderVersionRecordSize bytes followed by their CRC32,
  // sealed whole by Rc4FileKey.
  uint8_t plain[kOlderVersionFileSize];
  std::memcpy(plain, &older, kOlderVersionRecordSize);
  uint32_t crc = Crc32(plain, kOlderVersionRecordSize);
  // The CRC is stored in native byte order right after the record bytes.
  std::memcpy(plain + kOlderVersionRecordSize, &crc, 4);
  uint8_t sealed[kOlderVersionFileSize];
  ASSERT_EQ(1, Rc4FileKey(plain, sizeof(plain), sealed, sizeof(sealed)));
  WriteBytes(std::string(reinterpret_cast<char*>(sealed), sizeof(sealed)));

  VersionConfigRecord block = BlockInFreshProcess();
  EXPECT_EQ(20u, +block.version_number);
  EXPECT_EQ(60u, +block.machine_report_interval);
  EXPECT_STREQ("remark", block.remark);
  EXPECT_EQ(0x5a, +block.tool_440);
  // warning_limit 9 lies past the older bytes, so the block holds its default 3, as tool_752 holds
  // its default 1.
  EXPECT_EQ(3u, +block.warning_limit);
  EXPECT_EQ(1, +block.tool_752);

  ASSERT_EQ(2540u, FileBytes().size());
  VersionConfigRecord file = ReadRecord();
  EXPECT_EQ(20u, +file.version_number);
  // The rewritten file keeps every older byte unchanged.
  EXPECT_EQ(0, std::memcmp(&older, &file, kOlderVersionRecordSize));
  EXPECT_EQ(3u, +file.warning_limit);
  EXPECT_EQ(0, +file.version_number_copy) << "rewritten before the repairs";
}

TEST_F(VersionConfigTest, SaveKeepsEveryByteItDoesNotOwn) {
  VersionConfigRecord written = Customised();
  WriteRecord(written);
  const std::string before = FileBytes();
  // Save writes the loaded block back; the file bytes must match exactly, tool and unused bytes
  // included.
  ChildProcess child([] {
    VersionConfig config;
    return config.Save() ? 0 : 1;
  });
  EXPECT_EQ(0, child.Wait());
  EXPECT_TRUE(before == FileBytes());
}

TEST_F(VersionConfigTest, TwoProcessesShareOneBlockAndEachStartReloadsIt) {
  WriteRecord(Customised());
  // The first process changes the block without saving, then reports what
  // it sees after the second process started.
  ChildProcess first([] {
    // This process's VersionConfig fills the shared block from the file; the change to 1234 is
    // made in the block only.
    VersionConfig config;
    config.mutable_record()->machine_report_interval = 1234;
    std::printf("changed\n");
    std::fflush(stdout);
    char line[16];
    // Waits until the parent writes "go", which it does after the second process has finished.
    if (std::fgets(line, sizeof(line), stdin) == nullptr) return 1;
    // A second accessor in the same process does not reload, so it shows the shared block as the
    // second process left it.
    VersionConfig again;
    std::printf("%u %u\n", again->machine_report_interval, again->minor_age_limit);
    return 0;
  });
  std::string line;
  ASSERT_TRUE(first.ReadLine(&line));
  ASSERT_EQ("changed", line);

  ChildProcess second([] {
    VersionConfig config;
    // This process's start reloaded the file into the shared block, replacing 1234 with 60.
    std::printf("%u\n", config->machine_report_interval);
    // Changed in the shared block only, without a save.
    config.mutable_record()->minor_age_limit = 17;
    return 0;
  });
  ASSERT_TRUE(second.ReadLine(&line));
  EXPECT_EQ("60", line) << "the second process reloaded the file";
  EXPECT_EQ(0, second.Wait());

  first.Write("go\n");
  ASSERT_TRUE(first.ReadLine(&line));
  // 60 from the reload and 17 from the second process: both reached the first process through the
  // shared block.
  EXPECT_EQ("60 17", line) << "the first process sees the shared block";
  EXPECT_EQ(0, first.Wait());
}

TEST_F(VersionConfigTest, ProductDirectoryComesFromExePath) {
  std::string product = site_.dir() + "/product";
  ASSERT_TRUE(platform::CreateDirectories(product));
  platform::RegistryKey key;
  ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  // ExePath names the product directory, where the configuration file is then looked for.
  ASSERT_TRUE(key.SetString("ExePath", product));
  VersionConfigRecord written = Customised();
  ASSERT_TRUE(WriteVersionFile(product + "/qelversion.cfg", &written).ok());

  EXPECT_EQ(product + "/qelversion.cfg", DefaultVersionConfigPath());
  EXPECT_EQ(60u, +BlockInFreshProcess().machine_report_interval);
  // Nothing was written to the host directory.
  EXPECT_FALSE(platform::PathExists(FilePath()));
}

TEST_F(VersionConfigTest, UnwritableFileKeepsTheDefaults) {
  // A directory in the file's place: neither read nor written.
  ASSERT_TRUE(platform::CreateDirectory(FilePath()));
  std::string printed;
  VersionConfigRecord block = BlockInFreshProcess(&printed);
  // The child prints a message starting with the file path and ": " before its record.
  EXPECT_TRUE(printed.starts_with(FilePath() + ": ")) << printed;
  EXPECT_EQ(900u, +block.machine_report_interval);
  EXPECT_EQ(1u, +block.initialised);
  // The directory is neither replaced nor removed.
  EXPECT_TRUE(platform::IsDirectory(FilePath()));
}

TEST_F(VersionConfigTest, UnmappableBlockGivesAPrivateCopyAndAMessage) {
  WriteRecord(Customised());
  // A file where the shared blocks' folder belongs.
  ASSERT_TRUE(platform::CreateDirectories(site_.root() + "/run"));
  ASSERT_TRUE(platform::WriteFileAtomic(site_.root() + "/run/shm", "x").ok());

  // Without the shared block the process still loads the file into a private copy, so the
  // customised 60 appears.
  EXPECT_EQ(60u, +BlockInFreshProcess().machine_report_interval);
  std::string trace;
  // The failure message goes to qelidlog.txt in the site root.
  ASSERT_TRUE(platform::ReadFile(site_.root() + "/qelidlog.txt", &trace));
  EXPECT_NE(std::string::npos, trace.find(text::kSharedMemoryFailed));
}

TEST_F(VersionConfigTest, LoadOfAnotherFileReplacesTheBlock) {
  WriteRecord(Customised());
  VersionConfigRecord other = Customised();
  other.machine_report_interval = 77;
  std::string other_path = site_.dir() + "/other.cfg";
  ASSERT_TRUE(WriteVersionFile(other_path, &other).ok());
  ChildProcess child([other_path] {
    VersionConfig config;
    // Loading a missing file fails and leaves the block with the values already loaded, 60.
    bool bad = config.Load((other_path + ".missing").c_str());
    unsigned after_bad = config->machine_report_interval;
    // Loading the other file succeeds, replaces the block's values with 77 and changes what path()
    // returns.
    bool good = config.Load(other_path.c_str());
    std::printf("%d %u %d %u %s\n", bad, after_bad, good, config->machine_report_interval,
                config.path());
    return 0;
  });
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line));
  // The bools print through %d as 0 and 1.
  EXPECT_EQ("0 60 1 77 " + other_path, line);
}

}  // namespace
}  // namespace ostrel
