// The sealed saves, registry and profile writes with a failure at each of
// their operations in turn: the result tells the truth, the file holds the
// old or the new contents whole, and the next clean write works.
#include <cstring>
#include <filesystem>
#include <string>

#include "centre/ipport_config.h"
#include "fault_sweep.h"
#include "platform/env.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "testing/temp_site.h"
#include "versioncfg/version_config.h"
#include "versioncfg/version_file.h"
#include "versioncfg/version_record.h"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

// No temporary file left anywhere under `dir`.
void ExpectNoTemporaries(const std::string& dir) {
  // The search is recursive, so it covers the host folder and every other place the saves write
  // under the site.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
}

// Defaults go in first. The remark is bounded by strnlen, because the field may fill its whole
// size without a terminator.
std::string RemarkIn(const std::string& path) {
  VersionConfigRecord record;
  SetVersionDefaults(&record);
  EXPECT_TRUE(ReadVersionFile(path, &record)) << "the file checks";
  return std::string(record.remark, strnlen(record.remark, sizeof record.remark));
}

// Each k starts from a fresh site with "old" saved, so the faulted save always replaces the same
// state.
TEST(ConfigSweepTest, VersionConfigurationSave) {
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      const std::string path = site.host_dir() + "/qelversion.cfg";
      VersionConfig config;
      std::strcpy(config.mutable_record()->remark, "old");
      ASSERT_TRUE(config.Save(path.c_str()));
      std::strcpy(config.mutable_record()->remark, "new");
      Arm(fault, k);
      const bool saved = config.Save(path.c_str());
      Disarm(fault);
      // An interrupted call is retried, so every EINTR save must succeed. Other errors may fail,
      // and then the file must still read "old" whole.
      if (fault.error == EINTR) {
        EXPECT_TRUE(saved);
      }
      EXPECT_EQ(saved ? "new" : "old", RemarkIn(path));
      ExpectNoTemporaries(site.dir());
      std::strcpy(config.mutable_record()->remark, "next");
      // A clean save right after shows the failure left nothing that blocks the next writer.
      ASSERT_TRUE(config.Save(path.c_str()));
      EXPECT_EQ("next", RemarkIn(path));
    });
    EXPECT_GT(ran, 1) << fault.name;
  }
}

TEST(ConfigSweepTest, AddressConfigurationSave) {
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      // Reads through a fresh CIpPortConfig, so the check sees what is on disk and not the
      // object's memory. Load returning 1 means the file checked.
      auto bar_id = [] {
        CIpPortConfig config;
        char id[64] = {};
        EXPECT_EQ(1, config.Load()) << "the file checks";
        config.GetBarId(id, sizeof id);
        return std::string(id);
      };
      CIpPortConfig config;
      // SetBarId saves as well, so "OLD1" is on disk before the fault is armed.
      ASSERT_EQ(1, config.SetBarId("OLD1"));  // saves
      Arm(fault, k);
      const int saved = config.SetBarId("NEW2");
      Disarm(fault);
      if (fault.error == EINTR) {
        EXPECT_EQ(1, saved);
      }
      EXPECT_EQ(saved == 1 ? "NEW2" : "OLD1", bar_id());
      ExpectNoTemporaries(site.dir());
      ASSERT_EQ(1, config.SetBarId("NEXT3"));
      EXPECT_EQ("NEXT3", bar_id());
    });
    EXPECT_GT(ran, 1) << fault.name;
  }
}

// The fault hits a dword write to a key that already holds IdLogPath. That string must survive
// however the write ends.
TEST(ConfigSweepTest, RegistryWrite) {
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      platform::RegistryKey key;
      ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
      ASSERT_TRUE(key.SetString("IdLogPath", "/old"));
      Arm(fault, k);
      const bool set = key.SetDword("Count", 30);
      Disarm(fault);
      if (fault.error == EINTR) {
        EXPECT_TRUE(set);
      }
      platform::RegistryKey reread;
      ASSERT_TRUE(reread.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
      std::string text;
      uint32_t count = 0;
      EXPECT_TRUE(reread.GetString("IdLogPath", &text));
      EXPECT_EQ("/old", text);
      // Count is readable after the fault exactly when SetDword reported success.
      EXPECT_EQ(set, reread.GetDword("Count", &count));
      ExpectNoTemporaries(site.dir());
      // The same key object still works after its failed write.
      ASSERT_TRUE(key.SetDword("Count", 31));
      ASSERT_TRUE(reread.GetDword("Count", &count));
      EXPECT_EQ(31u, count);
    });
    EXPECT_GT(ran, 1) << fault.name;
  }
}

// Writes a new key into a section that already exists. The old key must keep "1", and "?" shows
// the new key is absent when the write failed.
TEST(ConfigSweepTest, ProfileWrite) {
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      const std::string file = site.root() + "/qel.ini";
      ASSERT_TRUE(platform::WriteProfileString(file, "main", "old", "1"));
      Arm(fault, k);
      const bool written = platform::WriteProfileString(file, "main", "new", "2");
      Disarm(fault);
      if (fault.error == EINTR) {
        EXPECT_TRUE(written);
      }
      EXPECT_EQ("1", platform::GetProfileString(file, "main", "old", "?"));
      EXPECT_EQ(written ? "2" : "?", platform::GetProfileString(file, "main", "new", "?"));
      ExpectNoTemporaries(site.dir());
      ASSERT_TRUE(platform::WriteProfileString(file, "main", "next", "3"));
      EXPECT_EQ("3", platform::GetProfileString(file, "main", "next", "?"));
    });
    EXPECT_GT(ran, 1) << fault.name;
  }
}

}  // namespace
}  // namespace ostrel::testing
