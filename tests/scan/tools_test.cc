// The operator's scanner commands, run as processes: "qelkavenor scan" on the
// fake SDKs, "ostrel-tool photo-path" and "ostrel-tool time".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan_test_util.h"
#include "testing/program_run.h"

namespace ostrel::testing {
namespace {

// Runs the built qelkavenor with its library path and the "scan" command, followed by the test's
// arguments.
ProgramRun Qelkavenor(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {OSTREL_QELKAVENOR_PATH, "--library", OSTREL_LIBRARY_PATH,
                                   "scan"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv);
}

// Runs ostrel-tool at UTC+8 so its times match the photo tests.
ProgramRun Tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {OSTREL_TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, {{"TZ", "CST-8"}});
}

using ScanToolsTest = ScannerTest;

// The fake chip reader returns a GBK name in slot 0 and a card number in slot 5. The tool prints
// them as UTF-8 JSON. The image path reaches Get_TermbData, and the device is closed and the
// module unloaded last.
TEST_F(ScanToolsTest, QelkavenorReadsAChipAndPrintsTheRecord) {
  PlaceIdiwayFakes();
  // 张 as GBK, shown as UTF-8.
  ScriptFakeSdk("IDRCore", "Get_TermbData.slot0=\xd5\xc5 San\nGet_TermbData.slot5=1101\n");
  const ProgramRun run = Qelkavenor({"chip", "/given.bmp"});
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\"result\":1,\"message\":\"机读2代证信息成功\""))
      << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\"szName\":\"张 San\"")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("\"szCertNo\":\"1101\"")) << run.output;
  EXPECT_EQ((Calls{"Get_TermbData\t/given.bmp", "Device_Close", "unload"}),
            Last(FakeSdkCalls("IDRCore"), 3));
}

TEST_F(ScanToolsTest, QelkavenorTellsFailuresByMessageAndStatus) {
  PlaceIdiwayFakes();
  PlaceFakeSdk("fake_tch", kTchSdk);
  ScriptFakeSdk("Scan", "WT_SpliteFile.count=2\n");
  const std::string sheet = site_.dir() + "/sheet.bmp";
  // The sheet must exist, because a split refuses a missing source. A shell writes it.
  RunProgram({"/bin/sh", "-c", "echo x > " + sheet});
  const struct {
    std::vector<std::string> args;
    int status;
    std::string shown;
  } cases[] = {
      {{"split", sheet}, 1, "\"message\":\"文件分割失败，分割成了多张证件！\""},
      {{"identify"}, 1, "\"message\":\"加载GScan_Qel.dll动态库失败！\""},
      {{"copy", "a", "b"}, 1, "\"result\":0"},
      {{"--type", "3", "chip"}, 1, "\"message\":\"扫描仪核心库文件加载失败，无法进行扫描！\""},
      {{"photo"}, 2, "usage: qelkavenor scan"},
      {{"nothing"}, 2, "usage: qelkavenor scan"},
      {{"help"}, 0, "identify [TEXT [MODE]]"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Qelkavenor(c.args);
    EXPECT_EQ(c.status, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find(c.shown)) << run.output;
  }
  EXPECT_EQ("IDR_IsCopy\tb\ta", FakeSdkEntries("IDRCheck").back());
}

// The time command takes the date and time as one argument or two, and a date alone means local
// midnight. photo-path accepts the time as text or as seconds. Refused inputs exit with 1.
TEST_F(ScanToolsTest, OstrelToolNamesImagesAndReadsTimes) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"time", "2011-05-06", "14:05:09"}, 0, "1304661909\n"},
      {{"time", "2011-05-06"}, 0, "1304611200\n"},
      {{"time", "2099-01-01 00:00:00"}, 1, "0\n"},
      {{"photo-path", "1", "0012345678", "2011-05-06 14:05:09"},
       0,
       Host("/data/photo/20110506/Register/USR_0012345678_140509.JPG\n")},
      {{"photo-path", "4", "7", "1304661909"},
       0,
       Host("/data/photo/20110506/Daylog/LOG_7_140509.JPG\n")},
      {{"photo-path", "1", "../x", "1304661909"}, 1, ""},
      {{"photo-path", "9", "7", "1304661909"}, 1, ""},
      {{"photo-path", "1", "7", "0"}, 1, ""},
  };
  for (const auto& c : cases) {
    const ProgramRun run = Tool(c.args);
    EXPECT_EQ(c.status, run.status) << run.output;
    // An empty expected output means the output is not checked.
    if (!c.output.empty()) {
      EXPECT_EQ(c.output, run.output);
    }
  }
}

}  // namespace
}  // namespace ostrel::testing
