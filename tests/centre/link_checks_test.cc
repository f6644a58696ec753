// The bar-ID check and the port check against centre-sim, a centre in a
// process of its own.
#include "centre/link_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "ostrel/ostrel.h"
#include "platform/socket.h"
#include "testing/centre_sim.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A loopback port where nothing listens.
uint16_t ClosedPort() {
  // Port 0 lets the system choose a free loopback port. Once this listener closes, connects to
  // that port are refused until something else takes it.
  platform::SocketHandle s = platform::ListenTcp(platform::kLoopbackAddress, 0, 1);
  uint16_t port = platform::LocalPort(s);
  platform::CloseSocket(s);
  return port;
}

const std::string kConnected = "\xcd\xa8\xd1\xb6\xd5\xfd\xb3\xa3";     // 通讯正常
const std::string kNoConnection = "\xc1\xac\xbd\xd3\xca\xa7\xb0\xdc";  // 连接失败
const std::string kNoAddress =  // 初始化Socket环境失败
    "\xb3\xf5\xca\xbc\xbb\xaf"
    "Socket"
    "\xbb\xb7\xbe\xb3\xca\xa7\xb0\xdc";

TEST(VerifyBarIdTest, ResultFollowsTheCentresAnswer) {
  // The answers are listed in the same order as the cases below, one for each check request.
  CentreSim sim({"--answer", "check=ok,error", "--answer", "check=text:OK, registered", "--answer",
                 "check=text:ok", "--answer", "check=text:Warn", "--answer",
                 "check=close,empty,oversize"});
  const std::string rcv_failed = "Error:excute RcvCheckVer() function failed!\n";
  struct Case {
    const char* answer;
    int expected;
    std::string printed;
  } cases[] = {
      {"ok", 2, ""},
      {"error", 1, ""},
      {"text:OK, registered", 2, ""},
      {"text:ok", 0, rcv_failed},
      {"text:Warn", 0, rcv_failed},
      {"close", 0, rcv_failed},
      {"empty", 0, rcv_failed},
      {"oversize", 0, rcv_failed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    ::testing::internal::CaptureStdout();
    // 2 means the centre answered ok, or sent text starting "OK, registered". 1 means it answered
    // error. Every other reply gives 0 and a printed RcvCheckVer failure, including the lower-case
    // "ok" text.
    EXPECT_EQ(QelVerifyBarID("127.0.0.1", sim.port(), "4401060001|check"), k.expected);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), k.printed);
  }
  std::vector<std::string> checks = sim.WaitForLines("] check ", std::size(cases));
  ASSERT_EQ(checks.size(), std::size(cases));
  // The head matches what Head builds: magic 0x58, version 0x1E, command 0x02, magic. The length
  // is 16, the 10 digits plus the 6 bytes of "|check".
  EXPECT_NE(checks[0].find("head=58 1e 02 58 length=16 text=\"4401060001|check\""),
            std::string::npos)
      << checks[0];
}

TEST(VerifyBarIdTest, CentreSeesTheCheckTextAsSent) {
  CentreSim sim;
  const std::string text = "\xcd\xf8\xb0\xc9 4401060001";  // 网吧 4401060001
  // Unlike CTcpSocket::ConnectTo, this check resolves a host name such as localhost. The text
  // bytes reach the centre unchanged.
  EXPECT_EQ(QelVerifyBarID("localhost", sim.port(), text.c_str()), 2);
  EXPECT_NE(sim.WaitForLine("text=\"网吧 4401060001\""), "");
}

TEST(VerifyBarIdTest, FailuresBeforeTheReplyArePrinted) {
  ::testing::internal::CaptureStdout();
  // A refused port, an unresolvable name and a null host all print the same connect failure.
  EXPECT_EQ(QelVerifyBarID("127.0.0.1", ClosedPort(), "check"), 0);
  EXPECT_EQ(QelVerifyBarID("bad..name", 5000, "check"), 0);
  EXPECT_EQ(QelVerifyBarID(nullptr, 5000, "check"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error:connect failed!\nError:connect failed!\nError:connect failed!\n");

  CentreSim sim;
  ::testing::internal::CaptureStdout();
  // Empty and null check texts both fail at the request step, after the connection is made.
  EXPECT_EQ(QelVerifyBarID("127.0.0.1", sim.port(), ""), 0);
  EXPECT_EQ(QelVerifyBarID("127.0.0.1", sim.port(), nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error:excute RqCheckVer() function failed!\n"
            "Error:excute RqCheckVer() function failed!\n");
  // The empty request's head still went out and reached the centre.
  EXPECT_NE(sim.WaitForLine("check head=58 1e 02 58 length=0"), "");
}

// A centre that lets connections wait longer than the connect time-out
// counts as unreachable.
TEST(VerifyBarIdTest, SlowAcceptTimesOut) {
  CentreSim sim({"--accept-delay", "13000"});
  ::testing::internal::CaptureStdout();
  Clock::time_point start = Clock::now();
  // Both CentreTimeouts values are set to 300 ms; the sim delays accepting for 13 seconds.
  EXPECT_EQ(VerifyBarId("127.0.0.1", sim.port(), "check", CentreTimeouts{300, 300}), 0);
  double waited = SecondsSince(start);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error:connect failed!\n");
  // Between 0.25 and 3 seconds: the 300 ms limit was used, not the sim's delay.
  EXPECT_GT(waited, 0.25);
  EXPECT_LT(waited, 3);
}

TEST(CheckSpecifyCommPortTest, ReportsHowTheConnectWent) {
  CentreSim sim;
  char message[64];
  struct Case {
    const char* host;
    int port;
    int expected;
    std::string text;
  } cases[] = {
      {"127.0.0.1", sim.port(), 1, kConnected},      {"localhost", sim.port(), 1, kConnected},
      {"127.0.0.1", ClosedPort(), 0, kNoConnection}, {"bad..name", sim.port(), 0, kNoAddress},
      {nullptr, sim.port(), 0, kNoAddress},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.host == nullptr ? "null" : k.host);
    std::memset(message, '#', sizeof message);
    // message starts as all '#', so the check must write a terminated text for std::string to
    // read.
    EXPECT_EQ(CheckSpecifyCommPort(k.host, k.port, message, sizeof message), k.expected);
    EXPECT_EQ(std::string(message), k.text);
  }
  // kNoAddress is 20 bytes, which fits the 64-byte buffer with its terminator.
  EXPECT_EQ(std::string(kNoAddress).size(), 20u);
}

TEST(CheckSpecifyCommPortTest, MessageIsCutToTheBuffer) {
  CentreSim sim;
  char message[16];
  std::memset(message, '#', sizeof message);
  // With size 4 only the first 4 bytes are copied, with no terminator; the bytes after them stay
  // '#'.
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", sim.port(), message, 4), 1);
  EXPECT_EQ(std::string(message, 8), kConnected.substr(0, 4) + "####");

  // Exactly the text's length: all of it, no room for the terminator.
  std::memset(message, '#', sizeof message);
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", ClosedPort(), message, 8), 0);
  EXPECT_EQ(std::string(message, 9), kNoConnection + "#");

  // Without a usable buffer, whether null, 0 or negative in size, the result is still reported and
  // nothing is written.
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", sim.port(), nullptr, 16), 1);
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", sim.port(), message, 0), 1);
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", sim.port(), message, -5), 1);
}

TEST(CheckSpecifyCommPortTest, GivesUpAfter2Seconds) {
  CentreSim sim({"--accept-delay", "6000"});
  char message[16] = {};
  Clock::time_point start = Clock::now();
  // The sim waits 6 seconds to accept; the check gives up between 1.8 and 4 seconds with
  // kNoConnection.
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", sim.port(), message, sizeof message), 0);
  double waited = SecondsSince(start);
  EXPECT_EQ(std::string(message), kNoConnection);
  EXPECT_GT(waited, 1.8);
  EXPECT_LT(waited, 4);
}

}  // namespace
}  // namespace ostrel
