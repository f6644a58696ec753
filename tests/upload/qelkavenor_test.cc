// The registration-client host's link commands, run as the operator runs
// them: qelkavenor loading libostrel.so, against centre-sim.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "centre/ipport_config.h"
#include "platform/env.h"
#include "testing/centre_sim.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::CountLog;
using testing::ReceivedLines;
using testing::UploadSite;

struct Output {
  int status = -1;
  std::string text;
};

Output Qelkavenor(const std::string& args) {
  Output out;
  FILE* p = popen((std::string(QELKAVENOR_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.text.append(buffer, n);
  const int status = pclose(p);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class QelkavenorTest : public ::testing::Test {
 protected:
  void PointAt(uint16_t port) {
    CIpPortConfig config;
    config.mutable_record()->centre_port = port;
    ASSERT_EQ(config.SetCenterHost("127.0.0.1"), 1);
  }

  UploadSite site_;
};

TEST_F(QelkavenorTest, UploadAndCountsReportWhatHappened) {
  CentreSim sim;
  PointAt(sim.port());
  UploadSite::AppendRecords(1, 3);
  Output counts = Qelkavenor("counts");
  EXPECT_EQ(counts.status, 0);
  EXPECT_NE(counts.text.find("today      records 3  uploaded 0"), std::string::npos) << counts.text;
  EXPECT_NE(counts.text.find("yesterday  no log"), std::string::npos) << counts.text;

  Output up = Qelkavenor("upload --progress");
  EXPECT_EQ(up.status, 0) << up.text;
  EXPECT_NE(up.text.find("uploading 3 unread records to 127.0.0.1:" + std::to_string(sim.port())),
            std::string::npos)
      << up.text;
  EXPECT_NE(up.text.find("QelUp returned 1"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("confirmed this run: 3"), std::string::npos) << up.text;
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 3u);
  EXPECT_NE(Qelkavenor("counts").text.find("today      records 3  uploaded 3"), std::string::npos);
}

TEST_F(QelkavenorTest, AFailedUploadSaysSoInItsStatus) {
  CentreSim sim({"--answer", "uplog=ok,error"});
  PointAt(sim.port());
  UploadSite::AppendRecords(1, 3);
  Output up = Qelkavenor("upload");
  EXPECT_EQ(up.status, 1);
  EXPECT_NE(up.text.find("QelUp returned 0"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("confirmed this run: 1"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("unread now: 2 of 3"), std::string::npos) << up.text;
}

TEST_F(QelkavenorTest, HandshakeVerifyAndPortCheck) {
  CentreSim sim({"--answer", "check=ok"});
  PointAt(sim.port());
  const std::string port = std::to_string(sim.port());
  EXPECT_EQ(Qelkavenor("handshake").status, 0);
  Output verify = Qelkavenor("verify 3201020001");
  EXPECT_EQ(verify.status, 0);
  EXPECT_NE(verify.text.find(": 2 (answered OK)"), std::string::npos) << verify.text;
  Output open = Qelkavenor("portcheck 127.0.0.1 " + port);
  EXPECT_EQ(open.status, 0);
  EXPECT_NE(open.text.find("通讯正常"), std::string::npos) << open.text;
  ASSERT_TRUE(sim.WaitFor("] closed", 3));
  const auto log = sim.Lines();
  EXPECT_EQ(CountLog(log, "handshake-close"), 1);
  EXPECT_EQ(CountLog(log, "check head=58 1e 02 58 length=10 text=\"3201020001\""), 1);
  sim.Kill();
  Output closed = Qelkavenor("portcheck 127.0.0.1 " + port);
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.text.find("连接失败"), std::string::npos) << closed.text;
  EXPECT_EQ(Qelkavenor("handshake").status, 1);
}

// Without a centre host there is nobody to ask: each command that talks to
// the configured centre says what is missing instead of "with :5000: failed".
TEST_F(QelkavenorTest, NoCentreHostIsNamedAsTheReason) {
  UploadSite::AppendRecords(1, 2);
  for (const bool damaged : {false, true}) {
    if (damaged) {
      ASSERT_TRUE(platform::WriteFileAtomic(CIpPortConfig::FilePath(), "damaged"));
    }
    for (const char* command : {"handshake", "upload", "verify 3201020001"}) {
      SCOPED_TRACE(command);
      const Output out = Qelkavenor(command);
      EXPECT_EQ(out.status, 1);
      EXPECT_NE(out.text.find(std::string("qelkavenor ") +
                              std::string(command).substr(0, std::string(command).find(' ')) +
                              ": no centre host in the address configuration " +
                              CIpPortConfig::FilePath()),
                std::string::npos)
          << out.text;
      EXPECT_EQ(out.text.find(":5000"), std::string::npos) << out.text;
    }
  }
  EXPECT_NE(Qelkavenor("counts").text.find("today      records 2  uploaded 0"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
