// Where the logs go: "IdLogPath" of the product key, or the host's IdLog
// folder, written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

class LogDirectoryTest : public ::testing::Test {
 protected:
  // Cuts today's log name at its last '/', leaving the directory the store chose.
  std::string Directory() {
    const std::string name = DailyName(0);
    return name.substr(0, name.rfind('/'));
  }
  // Uses EXPECT so the test goes on when the key or value is absent; an empty string is then
  // returned.
  std::string StoredValue() {
    platform::RegistryKey key;
    std::string value;
    EXPECT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
    EXPECT_TRUE(key.GetString("IdLogPath", &value));
    return value;
  }
  void Configure(const std::string& value) {
    platform::RegistryKey key;
    ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
    ASSERT_TRUE(key.SetString("IdLogPath", value));
  }
  // The directory expected whenever IdLogPath is missing or unusable.
  std::string Fallback() const { return site_.host_dir() + "/IdLog"; }

  TempSite site_;
};

TEST_F(LogDirectoryTest, MissingValueFallsBackAndIsWrittenBack) {
  EXPECT_EQ(Fallback(), Directory());
  EXPECT_TRUE(platform::IsDirectory(Fallback()));
  EXPECT_EQ(Fallback(), StoredValue());
}

TEST_F(LogDirectoryTest, ConfiguredDirectoryIsMadeAndUsed) {
  const std::string dir = site_.dir() + "/logs/a/b";
  Configure(dir);
  EXPECT_EQ(dir, Directory());
  EXPECT_TRUE(platform::IsDirectory(dir));
  EXPECT_EQ(dir, StoredValue());
}

// Each value must give the fallback both as the log directory and as the stored IdLogPath.
TEST_F(LogDirectoryTest, UnusableValuesAreReplaced) {
  const std::string file = site_.dir() + "/plain-file";
  std::ofstream(file) << "x";
  const std::string unusable[] = {
      file + "/IdLog",              // can't be made: its parent is a file
      "C:\\QelCorp\\IdLog",         // a Windows path
      "relative/IdLog",             // would follow the working directory
      "/" + std::string(300, 'x'),  // longer than the value may be
  };
  for (const std::string& value : unusable) {
    // Each value gets its own site, and the expected directory comes from that site, not from
    // site_.
    TempSite site;  // a fresh site, so the directory is looked up again
    Configure(value);
    const std::string name = DailyName(0);
    EXPECT_EQ(site.host_dir() + "/IdLog", name.substr(0, name.rfind('/'))) << value;
    EXPECT_EQ(site.host_dir() + "/IdLog", StoredValue());
  }
}

TEST_F(LogDirectoryTest, BrokenRegistryLinesDoNotStopTheLookup) {
  const std::string dir = site_.dir() + "/configured";
  const std::string reg =
      platform::RegistryKeyFile(platform::RegistryHive::kLocalMachine, platform::kProductKey);
  std::filesystem::create_directories(std::filesystem::path(reg).parent_path());
  // Malformed lines, bytes that are not text and an unterminated quote surround the one good
  // IdLogPath line, in REGEDIT4 form with CRLF line ends.
  std::ofstream(reg, std::ios::binary)
      << "REGEDIT4\r\n\"Broken=\r\n=dword:zz\r\n\xff\xfe garbage\r\n\"IdLogPath\"=\"" << dir
      << "\"\r\n\"ExePath\r\n";
  // The good value is still found among the broken lines.
  EXPECT_EQ(dir, Directory());
}

TEST_F(LogDirectoryTest, NoDirectoryMeansNoNameAndNoWrite) {
  // The host directory lies under a plain file: no log directory can exist.
  const std::string file = site_.dir() + "/plain-file";
  std::ofstream(file) << "x";
  // Overwrites the host directory with a path under a plain file, so no IdLog folder can be made.
  setenv("OSTREL_HOST_DIR", (file + "/host").c_str(), 1);

  char name[512];
  // Each call reports failure: 0 from these, and -1 from GetRecordCount.
  EXPECT_EQ(0, CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, 0, nullptr, 0));
  EXPECT_EQ(0, CQelKavenorIDLog::GetBCLogFileName(name, sizeof name, 0));
  CQelKavenorIDLog log;
  const ID_LOG_RECORD record = MakeRecord(0, 0);
  EXPECT_EQ(0, log.WriteUnAuthLog(&record, sizeof record));
  EXPECT_EQ(0, log.WriteBCLog(&record, sizeof record));
  EXPECT_EQ(-1, log.GetRecordCount(0));
  // An explicit path below the plain file fails as well.
  EXPECT_EQ(0, log.WriteNewLogEx((file + "/host/x.log").c_str(), &record, sizeof record));
  ID_LOG_RECORD out;
  EXPECT_EQ(0, log.ReadNewGameLog(&out, sizeof out, 0, nullptr, 0));
}

}  // namespace
}  // namespace ostrel::testing
