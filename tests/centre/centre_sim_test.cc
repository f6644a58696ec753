// centre-sim speaks the protocol as the centre does and logs what it gets.
#include "testing/centre_sim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "centre/centre_client.h"
#include "centre/ipport_config.h"
#include "platform/env.h"
#include "platform/socket.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;

bool Contains(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

class CentreSimTest : public ::testing::Test {
 protected:
  ostrel::testing::TempSite site_;
};

TEST_F(CentreSimTest, AcceptsAnUploadRunAndLogsItDecoded) {
  // RqHandShake sends the bar ID set here, and the handshake log line is checked for it below.
  CIpPortConfig().SetBarId("4401060001");
  CentreSim sim;
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", sim.port()), 1);
  ASSERT_EQ(client.RqHandShake(), 1);
  EXPECT_EQ(client.RcvHandShake(), 1);

  // 20 fields; the user name 张三 in GBK.
  const std::string line =
      "16777343/PC01/\xd5\xc5\xc8\xfd/110101199001011234/1/0012345678/0/r1/r2/r3/r5/r6/1/"
      "2026-01-02 03:04:05/0/7/0/2/0/r4/";
  char reply[64] = {};
  ASSERT_EQ(client.RqUpLog(line.c_str()), 1);
  ASSERT_EQ(client.RcvUpResult(reply, sizeof reply), 1);
  EXPECT_STREQ(reply, "OK:up successfully");
  // 24 fields, with the barcode row.
  const std::string with_barcode =
      "16777343/PC01/u/c/1/0012345678/0/r1/r2/r3/r5/r6/0/2026-01-02 03:04:05/B1/N1/K1/I1/"
      "0/7/0/2/0/r4/";
  // The reply to this second record is read only to keep the connection in step; its text is not
  // checked.
  ASSERT_EQ(client.RqUpLog(with_barcode.c_str()), 1);
  ASSERT_EQ(client.RcvUpResult(reply, sizeof reply), 1);
  ASSERT_EQ(client.RqUpEnd(), 1);
  EXPECT_EQ(client.RcvUpFinish(), 1);
  ASSERT_EQ(client.RqHandShakeEnd(), 1);
  client.Close();

  // WaitForLine searches every line logged so far, so these checks after Close do not depend on
  // the order the sim wrote them.
  EXPECT_TRUE(Contains(sim.WaitForLine("] handshake "), "bar-id=\"4401060001\""));
  // The two uplog lines come back in the order sent, so lines[0] is the 20-field record.
  std::vector<std::string> lines = sim.WaitForLines("] uplog ", 2);
  ASSERT_EQ(lines.size(), 2u);
  for (const char* part : {"fields=20", "ip=\"16777343\" ip-dotted=127.0.0.1", "user=\"张三\"",
                           "time=\"2026-01-02 03:04:05\" check-time=\"0\"", "reg4=\"r4\""}) {
    EXPECT_TRUE(Contains(lines[0], part)) << part << " in " << lines[0];
  }
  for (const char* part : {"fields=24", "barcode=\"B1\" barcode-name=\"N1\"",
                           "barcode-id=\"I1\" check-time=\"0\" billing=\"7\""}) {
    EXPECT_TRUE(Contains(lines[1], part)) << part << " in " << lines[1];
  }
  EXPECT_NE(sim.WaitForLine("] upend head=58 58 05 58 length=0"), "");
  EXPECT_NE(sim.WaitForLine("-> reply command=88 length=0"), "");
  EXPECT_NE(sim.WaitForLine("] handshake-close head=00 58 04 00"), "");
  EXPECT_NE(sim.WaitForLine("] closed"), "");
}

TEST_F(CentreSimTest, LogsTheMachineReportFieldByField) {
  CentreSim sim;
  uint8_t report[76] = {};
  std::memcpy(report, "4401060001", 10);
  const int32_t counts[3] = {50, 20, 18};
  std::memcpy(report + 11, counts, sizeof counts);
  std::memcpy(report + 23, "3301000029", 10);
  const int32_t build = 29;
  std::memcpy(report + 54, &build, 4);
  // Expected in the log as norvex=1 gathered=1.
  report[70] = 1;
  report[71] = 1;
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", sim.port()), 1);
  ASSERT_EQ(client.RqSendMachineInfo(report, sizeof report), 1);
  EXPECT_EQ(client.RcvSendMachineInfo(), 1);
  std::string line = sim.WaitForLine("] machine ");
  EXPECT_TRUE(Contains(line,
                       "bar-id=\"4401060001\" machines=50 online-clients=20 "
                       "online-machines=18 product=\"3301000029\" build=29"))
      << line;
  EXPECT_TRUE(Contains(line, "norvex=1 gathered=1 report-value=0")) << line;
}

TEST_F(CentreSimTest, AnswersFromItsScript) {
  // The script mixes a comment line and a CRLF line ending, both accepted; each rule's answers are
  // used in turn, one per request.
  const std::string script = site_.dir() + "/centre.script";
  ASSERT_TRUE(platform::WriteFileAtomic(script,
                                        "# a centre that refuses the second record\n"
                                        "uplog=ok,error\r\n"
                                        "upend=error\n"
                                        "machine=partial:4:2\n")
                  .ok());
  CIpPortConfig().SetBarId("4401060001");
  // A rule given by --answer is combined with the script; handshake answers ok, then command 9,
  // then error.
  CentreSim sim({"--script", script, "--answer", "handshake=ok,command:9,error"});
  char reply[64] = {};
  {
    CCenterClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", sim.port()), 1);
    ASSERT_EQ(client.RqHandShake(), 1);
    EXPECT_EQ(client.RcvHandShake(), 1);
    ASSERT_EQ(client.RqUpLog("1/"), 1);
    ASSERT_EQ(client.RcvUpResult(reply, sizeof reply), 1);
    EXPECT_STREQ(reply, "OK:up successfully");
    ASSERT_EQ(client.RqUpLog("2/"), 1);
    ASSERT_EQ(client.RcvUpResult(reply, sizeof reply), 1);
    EXPECT_STREQ(reply, "Error:up failed");
    ASSERT_EQ(client.RqUpEnd(), 1);
    // The scripted error for upend answers with command 5.
    EXPECT_EQ(client.RcvUpFinish(), 0);  // command 5, not the acknowledgement
    ASSERT_EQ(client.RqHandShake(), 1);
    EXPECT_EQ(client.RcvHandShake(), 1);  // command 9, length 0
    ASSERT_EQ(client.RqHandShake(), 1);
    EXPECT_EQ(client.RcvHandShake(), 0);  // a body: refused
  }
  // A fresh connection for the machine report; the logged reply shows it announced length 4, sent
  // a 2-byte body, then closed.
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", sim.port()), 1);
  ASSERT_EQ(client.RqSendMachineInfo("report", 6), 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(client.RcvSendMachineInfo(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR:RcvSendMachineInfo Failure!");
  EXPECT_NE(sim.WaitForLine("-> reply command=6 length=4 body=\"OK\", then close"), "");
}

TEST_F(CentreSimTest, StallAnswersNothingAndCloseEndsTheConnection) {
  CentreSim sim({"--answer", "check=stall", "--answer", "uplog=close"});
  // Requests are built by hand and sent on a raw socket, so the test sees the sim's answer or
  // silence directly.
  const std::string check = std::string("\x58\x1e\x02\x58\0\0\0\x02", 8) + "hi";
  const std::string uplog = std::string("\x58\x1e\x05\x58\0\0\0\x02", 8) + "1/";
  for (const std::string& request : {check, uplog}) {
    platform::SocketHandle s = platform::OpenTcpSocket();
    ASSERT_TRUE(platform::ConnectSocket(s, platform::kLoopbackAddress, sim.port(), 2000));
    ASSERT_EQ(platform::SendSome(s, request.data(), request.size()),
              static_cast<int64_t>(request.size()));
    if (request == check) {
      // Half a second without anything readable shows the stall: a close or a reply would make the
      // socket readable.
      EXPECT_FALSE(platform::WaitReadable(s, 500));  // no answer, connection open
    } else {
      ASSERT_TRUE(platform::WaitReadable(s, 5000));
      char byte;
      EXPECT_EQ(platform::ReceiveSome(s, &byte, 1), 0);  // closed without a reply
    }
    platform::CloseSocket(s);
  }
  EXPECT_NE(sim.WaitForLine("-> stall"), "");
  EXPECT_NE(sim.WaitForLine("-> close"), "");
}

TEST_F(CentreSimTest, RefusesABadScript) {
  for (const char* rule : {"checks=ok", "check=maybe", "check=", "check=partial:2:4",
                           "check=oversize:4294967295", "check=ok,,ok"}) {
    SCOPED_TRACE(rule);
    // A plain fork and execl, not CentreSim, since a refused script never prints a port to wait
    // for; stderr goes to /dev/null to keep the test output quiet.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      execl(CENTRE_SIM_PATH, CENTRE_SIM_PATH, "--answer", rule, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Checked first so that a child killed by a signal is not mistaken for one that returned
    // status 2.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
}

}  // namespace
}  // namespace ostrel
