// One machine report as centre-sim receives it: byte for byte, with the
// counts from the export or from text, bounded bar IDs, and the centres that
// close, stall or are not configured.
#include "report/report_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ostrel/ostrel.h"
#include "platform/registry.h"
#include "report_site.h"
#include "testing/centre_sim.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::ReportSite;

constexpr char kBarId[] = "3201020001";
constexpr uint32_t kReportValue = 0x01020304;

// The report's bytes, written out field by field as the centre reads them.
class ExpectedReport {
 public:
  ExpectedReport& Text(const std::string& text, size_t size) {
    std::string field = text;
    field.resize(size, '\0');
    bytes_ += field;
    return *this;
  }
  ExpectedReport& Int(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>(value >> (8 * i));
    return *this;
  }
  ExpectedReport& Byte(uint8_t value) {
    bytes_ += static_cast<char>(value);
    return *this;
  }
  std::string Hex() const {
    std::string out;
    char b[3];
    for (unsigned char c : bytes_) {
      std::snprintf(b, sizeof b, "%02x", c);
      out += b;
    }
    return out;
  }

 private:
  std::string bytes_;
};

// The hex of the report centre-sim logged.
std::string ReceivedBytes(const std::string& line) {
  const size_t at = line.find(" bytes=");
  if (at == std::string::npos) return "";
  return line.substr(at + 7, line.find(' ', at + 7) - (at + 7));
}

class ReportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.AddSibling("saltrin.dll");
    site_.AddSibling("norvex.dll");
    site_.AddSibling("pellion.dll");
    VersionConfig config;
    config.mutable_record()->machine_report_value = kReportValue;
  }

  // The report this site sends with the counts and the bar ID field.
  static std::string Expected(const std::string& bar_id_field, int32_t machines, int32_t clients,
                              int32_t online) {
    return ExpectedReport()
        .Text(bar_id_field, 11)
        .Int(machines)
        .Int(clients)
        .Int(online)
        .Text(kProductCode, 31)
        .Int(29)
        .Int(testing::kNorvexBuild)
        .Int(0)  // pellion.dll's PrivateBuild is "beta"
        .Int(0)
        .Byte(1)
        .Byte(1)
        .Int(kReportValue)
        .Hex();
  }

  ReportSite site_;
};

TEST_F(ReportRunTest, TheCentreReceivesTheReportByteForByte) {
  CentreSim sim;
  ReportSite::SetAddress(kBarId, "127.0.0.1", sim.port());

  ASSERT_EQ(QelWriteMachineInfo(50, 30, 28), 1);
  EXPECT_EQ(SendMachineReport(), 1);
  std::string line = sim.WaitForLine("machine");
  EXPECT_EQ(ReceivedBytes(line), Expected(kBarId, 50, 30, 28)) << line;
  EXPECT_NE(line.find("length=76"), std::string::npos) << line;
  // centre-sim's reading of the same bytes, field by field.
  EXPECT_NE(line.find(" bar-id=\"3201020001\" machines=50 online-clients=30 online-machines=28"
                      " product=\"3100100029\" build=29 card-interface=23 pellion=0 value66=0"
                      " norvex=1 gathered=1 report-value=16909060 "),
            std::string::npos)
      << line;

  // The same counts written as text by a host.
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  ASSERT_TRUE(key.SetString("nMachines", "51"));
  ASSERT_TRUE(key.SetString("nOnlineClients", "31"));
  ASSERT_TRUE(key.SetString("nOnlineMachines", "29"));
  EXPECT_EQ(SendMachineReport(), 1);
  const auto lines = sim.WaitForLines("machine", 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(ReceivedBytes(lines[1]), Expected(kBarId, 51, 31, 29)) << lines[1];
}

TEST_F(ReportRunTest, TheBarIdNeverOverrunsItsField) {
  CentreSim sim;
  ASSERT_EQ(QelWriteMachineInfo(50, 30, 28), 1);
  const struct {
    const char* configured;
    const char* sent;
  } cases[] = {
      {"4401060001", "4401060001"},        // 10 characters and the terminator
      {"4401060001234567", "4401060001"},  // the configuration's 16, cut to the field
      {"44", "44"},
  };
  size_t reports = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured);
    ReportSite::SetAddress(c.configured, "127.0.0.1", sim.port());
    EXPECT_EQ(SendMachineReport(), 1);
    const auto lines = sim.WaitForLines("machine", ++reports);
    ASSERT_EQ(lines.size(), reports);
    EXPECT_EQ(ReceivedBytes(lines.back()), Expected(c.sent, 50, 30, 28)) << lines.back();
  }
}

TEST_F(ReportRunTest, NoBarIdOrNoCentreHostSendsNothing) {
  CentreSim sim;
  ReportSite::SetAddress("", "127.0.0.1", sim.port());
  EXPECT_EQ(SendMachineReport(), 0);
  ReportSite::SetAddress(kBarId, "", sim.port());
  EXPECT_EQ(SendMachineReport(), 0);
  ReportSite::SetAddress(kBarId, "127.0.0.1", sim.port());
  EXPECT_EQ(SendMachineReport(), 1);
  EXPECT_EQ(sim.WaitForLines("machine", 1).size(), 1u);
  int connections = 0;
  for (const std::string& line : sim.Lines()) {
    connections += line.find("connection from") != std::string::npos;
  }
  EXPECT_EQ(connections, 1);
}

TEST_F(ReportRunTest, ACentreHostOfTheConfigurationsWholeLengthIsKept) {
  CentreSim sim;
  // 127.0.0.1 in the numbers-and-dots form with a long hexadecimal first
  // part: 36 characters, all needed.
  const std::string host = "0x" + std::string(26, '0') + "7f.0.0.1";
  ASSERT_EQ(host.size(), 36u);
  ReportSite::SetAddress(kBarId, host, sim.port());
  EXPECT_EQ(SendMachineReport(), 1);
  EXPECT_EQ(sim.WaitForLines("machine", 1).size(), 1u);
}

TEST_F(ReportRunTest, ACentreThatClosesAfterTheRequestFailsTheReport) {
  CentreSim sim({"--answer", "machine=close"});
  ReportSite::SetAddress(kBarId, "127.0.0.1", sim.port());
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SendMachineReport(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR:RcvSendMachineInfo Failure!");
  EXPECT_EQ(sim.WaitForLines("machine", 1).size(), 1u);
}

TEST_F(ReportRunTest, AStalledCentreHoldsTheReportOnlyItsTimeOutAndTheNextOneGoesThrough) {
  CentreSim sim({"--answer", "machine=stall,ok"});
  ReportSite::SetAddress(kBarId, "127.0.0.1", sim.port());
  const CentreTimeouts timeouts{1000, 300};
  const auto start = std::chrono::steady_clock::now();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(SendMachineReport(timeouts), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERROR:RcvSendMachineInfo Failure!");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(SendMachineReport(timeouts), 1);
  EXPECT_EQ(sim.WaitForLines("machine", 2).size(), 2u);
}

}  // namespace
}  // namespace ostrel
