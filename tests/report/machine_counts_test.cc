// The machine counts: stored by the export as numbers, read back from
// numbers or from text a host wrote, whatever else the key holds.
#include "report/machine_counts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/library_state.h"
#include "ostrel/ostrel.h"
#include "platform/registry.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

class MachineCountsTest : public ::testing::Test {
 protected:
  static std::string KeyFile() {
    return platform::RegistryKeyFile(platform::RegistryHive::kLocalMachine, platform::kProductKey);
  }

  // The key's file with these value lines, as regedit or a host leaves it.
  static void WriteKey(const std::string& lines) {
    std::filesystem::create_directories(std::filesystem::path(KeyFile()).parent_path());
    std::ofstream(KeyFile(), std::ios::binary)
        << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\QelCorp\\Kavenor]\r\n"
        << lines;
  }

  static std::string KeyText() {
    std::ifstream in(KeyFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing::TempSite site_;
};

TEST_F(MachineCountsTest, TheExportStoresNumbersThatReadBackAsThemselves) {
  EXPECT_EQ(QelWriteMachineInfo(50, 30, 28), 1);
  const std::string text = KeyText();
  EXPECT_NE(text.find("\"nMachines\"=dword:00000032"), std::string::npos) << text;
  EXPECT_NE(text.find("\"nOnlineClients\"=dword:0000001e"), std::string::npos) << text;
  EXPECT_NE(text.find("\"nOnlineMachines\"=dword:0000001c"), std::string::npos) << text;
  MachineCounts counts = ReadMachineCounts();
  EXPECT_EQ(counts.machines, 50);
  EXPECT_EQ(counts.online_clients, 30);
  EXPECT_EQ(counts.online_machines, 28);

  // Written again over the values of a host that stored text.
  WriteKey("\"nMachines\"=\"7\"\r\n\"Other\"=\"kept\"\r\n");
  EXPECT_EQ(QelWriteMachineInfo(-1, 0, 2147483647), 1);
  counts = ReadMachineCounts();
  EXPECT_EQ(counts.machines, -1);
  EXPECT_EQ(counts.online_clients, 0);
  EXPECT_EQ(counts.online_machines, 2147483647);
  EXPECT_NE(KeyText().find("\"Other\"=\"kept\""), std::string::npos);
}

TEST_F(MachineCountsTest, ValuesOfEveryKindReadAsTheirCount) {
  const struct {
    const char* line;
    int32_t count;
  } cases[] = {
      {"\"nMachines\"=\"50\"", 50},
      {"\"nMachines\"=\" 12 machines\"", 12},
      {"\"nMachines\"=\"-7\"", -7},
      {"\"nMachines\"=\"+8\"", 8},
      {"\"nMachines\"=\"abc\"", 0},
      {"\"nMachines\"=\"\"", 0},
      {"\"nMachines\"=\"99999999999999999999\"", 2147483647},
      {"\"nMachines\"=\"-99999999999\"", -2147483647 - 1},
      {"\"nMachines\"=dword:ffffffff", -1},
      {"\"nMachines\"=hex:32,00,00,00", 0},
      {"\"nMachines\"=dword:zz", 0},
      {"\"nmachines\"=\"5\"", 5},  // names ignore case, as on Windows
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteKey(std::string(c.line) + "\r\n\"nOnlineClients\"=\"3\"\r\n");
    const MachineCounts counts = ReadMachineCounts();
    EXPECT_EQ(counts.machines, c.count);
    EXPECT_EQ(counts.online_clients, 3);
    EXPECT_EQ(counts.online_machines, 0);
  }
}

TEST_F(MachineCountsTest, NoKeyReadsAsZeros) {
  const MachineCounts counts = ReadMachineCounts();
  EXPECT_EQ(counts.machines, 0);
  EXPECT_EQ(counts.online_clients, 0);
  EXPECT_EQ(counts.online_machines, 0);
}

TEST_F(MachineCountsTest, AnInertLibraryAnswersOneAndWritesNothing) {
  SetLibraryRefused(true);
  EXPECT_EQ(QelWriteMachineInfo(50, 30, 28), 1);
  SetLibraryRefused(false);
  EXPECT_FALSE(std::filesystem::exists(KeyFile()));
}

TEST_F(MachineCountsTest, TheExportAnswersOneWhenTheRegistryCannotBeWritten) {
  // A file where the registry's folder should be: no key can be made.
  std::ofstream(site_.root() + "/registry") << "not a folder";
  EXPECT_EQ(QelWriteMachineInfo(50, 30, 28), 1);
  EXPECT_FALSE(WriteMachineCounts({1, 2, 3}));
  EXPECT_EQ(ReadMachineCounts().machines, 0);
}

}  // namespace
}  // namespace ostrel
