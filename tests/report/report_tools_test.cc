// The operator's commands of the machine report, run as real programs:
// ostrel-tool version on the PE fixtures, qelkavenor machineinfo.
#include <gtest/gtest.h>

#include <string>

#include "report/machine_counts.h"
#include "report_site.h"
#include "testing/program_run.h"

namespace ostrel {
namespace {

using testing::RunProgram;

// Joins the directory the build passes in as OSTREL_PE_FIXTURES with a fixture name; the expected
// "file" fields are built the same way, so the tool must echo each path exactly as it was given on
// the command line.
std::string Fixture(const std::string& name) {
  return std::string(OSTREL_PE_FIXTURES) + "/" + name;
}

// The tool prints one JSON line per file, in argument order; pellion.dll's private build text
// "beta" is not a number, so its private_build_number is 0, while norvex.dll's "23" gives 23.
TEST(ReportToolsTest, VersionPrintsEachFileAsJson) {
  testing::TempSite site;
  testing::ProgramRun run =
      RunProgram({OSTREL_TOOL_PATH, "version", Fixture("norvex.dll"), Fixture("pellion.dll")});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "{\"file\":\"" + Fixture("norvex.dll") +
                            "\",\"version\":\"5.6.7.8\",\"product_name\":\"网吧刷卡接口\","
                            "\"private_build\":\"23\",\"private_build_number\":23}\n"
                            "{\"file\":\"" +
                            Fixture("pellion.dll") +
                            "\",\"version\":\"4.12.65535.7\",\"product_name\":\"Pellion\","
                            "\"private_build\":\"beta\",\"private_build_number\":0}\n");

  // A file without version data gets an error line of its own and makes the exit status 1, yet the
  // other file is still reported, as its version in the output shows.
  run = RunProgram(
      {OSTREL_TOOL_PATH, "version", Fixture("no_translation.dll"), Fixture("qelkavenor.exe")});
  EXPECT_EQ(run.status, 1) << "a file without version data";
  EXPECT_NE(run.output.find("{\"file\":\"" + Fixture("no_translation.dll") +
                            "\",\"error\":\"no version data\"}\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\"version\":\"3.0.0.100\""), std::string::npos) << run.output;

  // Calling the command with no file at all is a usage error with status 2, distinct from the 1
  // for a file without data.
  EXPECT_EQ(RunProgram({OSTREL_TOOL_PATH, "version"}).status, 2);
}

TEST(ReportToolsTest, MachineInfoStoresTheCounts) {
  testing::TempSite site;
  // The child program is told where the library lies through the OSTREL_LIBRARY environment
  // variable, passed next to its arguments.
  const std::pair<std::string, std::string> library = {"OSTREL_LIBRARY", OSTREL_LIBRARY_PATH};
  testing::ProgramRun run =
      RunProgram({OSTREL_QELKAVENOR_PATH, "machineinfo", "50", "30", "28"}, {library});
  EXPECT_EQ(run.status, 0) << run.output;
  const MachineCounts counts = ReadMachineCounts();
  EXPECT_EQ(counts.machines, 50);
  EXPECT_EQ(counts.online_clients, 30);
  EXPECT_EQ(counts.online_machines, 28);

  // Each bad count (trailing letters, an empty text, eleven digits) is rejected with status 2; the
  // check after the loop shows that a rejected call leaves the counts stored by the first run in
  // place, so online_clients is still 30.
  for (const char* bad : {"5x", "", "99999999999"}) {
    run = RunProgram({OSTREL_QELKAVENOR_PATH, "machineinfo", "1", bad, "3"}, {library});
    EXPECT_EQ(run.status, 2) << bad << run.output;
  }
  EXPECT_EQ(ReadMachineCounts().online_clients, 30);
}

}  // namespace
}  // namespace ostrel
