// The operator's commands of the hardware-audit road, run as programs.
#include <gtest/gtest.h>

#include <string>

#include "base/fixed_text.h"
#include "centre/ipport_config.h"
#include "hwaudit/notice_file.h"
#include "testing/hwaudit_sim.h"
#include "testing/program_run.h"
#include "testing/temp_site.h"
#include "versioncfg/version_file.h"

namespace ostrel {
namespace {

using testing::RunProgram;

// Runs the audit tools as separate programs against a simulated audit server inside a temporary
// site.
class HwAuditToolsTest : public ::testing::Test {
 protected:
  // Writes a version config with defaults into the site's host directory and sets initialised and
  // hardware_audit_mode. It then sets the audit address to the loopback simulator on `port`. Call
  // this after the simulator is started, since its port is needed.
  void HardwareAuditMode(uint16_t port) {
    VersionConfigRecord record;
    SetVersionDefaults(&record);
    record.initialised = 1;
    record.hardware_audit_mode = 1;
    ASSERT_TRUE(WriteVersionFile(site_.host_dir() + "/qelversion.cfg", &record).ok());
    CIpPortConfig config;
    config.SetAuditIp("127.0.0.1");
    config.SetAuditPort(port);
  }

  // Owns the temporary directories for the fixture's lifetime. The version file and the notice
  // file are placed inside them.
  testing::TempSite site_;
};

// The first run is accepted and prints "1 发送成功!" with status 0. The same registration run again
// gets the error reply, printing "2 硬件审计返回错误!" with status 1.
TEST_F(HwAuditToolsTest, ReginfoSendsTheRegistrationAndTellsTheAnswer) {
  testing::HwAuditSim sim({"--answer", "reg=ok,text:NO"});
  HardwareAuditMode(sim.port());
  const std::vector<std::string> reg = {
      QELKAVENOR_PATH, "reginfo",   "张三", "1",       "110101199001011234",
      "0001234567",    "--company", "网吧", "--text8", "20240101"};
  testing::ProgramRun run = RunProgram(reg);
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("reginfo: 1 发送成功!")) << run.output;
  // The simulator decodes what arrived. The fields must match the arguments, and card-kind 1 comes
  // from the "1" argument.
  EXPECT_TRUE(sim.WaitFor(
      "reg user=\"张三\" cert-type=1 cert-number=\"110101199001011234\" card=\"0001234567\" "
      "company=\"网吧\" card-kind=1 text8=\"20240101\"",
      1));
  run = RunProgram(reg);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.output.find("reginfo: 2 硬件审计返回错误!")) << run.output;

  // A 31-character name exceeds the 30 bytes its slot holds. The tool refuses it with status 2 and
  // a message naming the limit.
  run = RunProgram({QELKAVENOR_PATH, "reginfo", std::string(31, 'n'), "1", "c", "card"});
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.output.find("NAME: at most 30")) << run.output;
}

// With no display to ask the operator, auditip reports itself cancelled and exits with status 1.
TEST_F(HwAuditToolsTest, AuditipWithoutADisplayIsCancelled) {
  testing::HwAuditSim sim;
  HardwareAuditMode(sim.port());
  const testing::ProgramRun run = RunProgram({QELKAVENOR_PATH, "auditip"});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.output.find("auditip: 2 (cancelled")) << run.output;
}

// The block closes the notice file before the tool reads it. The file then holds bar info and two
// identical notices with none shown yet.
TEST_F(HwAuditToolsTest, NoticesShowAndAck) {
  const std::string path = site_.dir() + "/notifyinfo.dat";
  {
    CNoticeFile file;
    ASSERT_TRUE(file.Open(true, path));
    BAR_INFO info{};
    SetFixedText(info.bar_id, "4401060001");
    SetFixedText(info.cafe_name, "\xca\xbe\xc0\xfd");  // 示例
    // Without a terminator.
    std::memcpy(info.centre_ip, "1234567890123456", 16);
    // A negative port is kept and printed as -3.
    info.centre_port = -3;
    file.WriteBarInfo(info);
    NOTICE_RECORD n{};
    SetFixedText(n.title, "a \"title\"");
    file.AppendNotice(n);
    file.AppendNotice(n);
  }
  testing::ProgramRun run = RunProgram({OSTREL_TOOL_PATH, "notices", "show", path});
  EXPECT_EQ(0, run.status);
  // The expected JSON shows several rules of show. The 16-byte centre_ip without a terminator
  // comes out as exactly those 16 characters. cafe_name appears as UTF-8 text. The quotes in the
  // title are escaped. Empty publisher and time give empty strings.
  EXPECT_EQ("{\"file\":\"" + path +
                "\",\"bar\":{\"bar_id\":\"4401060001\",\"cafe_name\":\"示例\",\"centre_ip\":"
                "\"1234567890123456\",\"centre_port\":-3},\"shown\":0,\"count\":2,\"notices\":[{"
                "\"publisher\":\"\",\"title\":\"a \\\"title\\\"\",\"time\":\"\"},{\"publisher\":"
                "\"\",\"title\":\"a \\\"title\\\"\",\"time\":\"\"}]}\n",
            run.output);
  // ack marks every notice as shown, so the shown count becomes 2. An extra argument is refused
  // with status 2, and showing a missing file gives status 1.
  run = RunProgram({OSTREL_TOOL_PATH, "notices", "ack", path});
  EXPECT_EQ(0, run.status) << run.output;
  run = RunProgram({OSTREL_TOOL_PATH, "notices", "ack", path, "x"});
  EXPECT_EQ(2, run.status);
  CNoticeFile file;
  ASSERT_TRUE(file.Open(false, path));
  EXPECT_EQ(2u, file.GetShownCount());
  EXPECT_EQ(1, RunProgram({OSTREL_TOOL_PATH, "notices", "show", path + ".missing"}).status);
}

}  // namespace
}  // namespace ostrel
