/*
 * Checks which address GetZodDownloadServer writes. The download server from the version
 * configuration comes first, then the hardware audit IP when audit mode is on, and otherwise this
 * machine's own address with the configured port. Configure sets the record and Ask reads the
 * export, so each test is a run of settings and answers. Buffers that are too small or missing
 * give 0, and so does a refused library, under which two other exports stay silent as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "base/library_state.h"
#include "centre/ipport_config.h"
#include "ostrel/ostrel.h"
#include "platform/socket.h"
#include "testing/temp_site.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

class DownloadServerTest : public ::testing::Test {
 protected:
  // Sets only the three fields the export reads; the tests show that each setting takes effect for
  // the next Ask.
  void Configure(uint32_t ip, uint32_t port, uint32_t audit_mode) {
    VersionConfig config;
    config.mutable_record()->download_server_ip = ip;
    config.mutable_record()->download_server_port = port;
    config.mutable_record()->hardware_audit_mode = audit_mode;
  }

  // The export's result and the buffer's text.
  std::pair<int, std::string> Ask(unsigned size = 64) {
    // Filled with '#' so that any byte the export did not write shows in the text. size may be
    // less than the buffer to test the export's limit.
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int result = GetZodDownloadServer(buffer, size);
    return {result, FixedText(buffer, sizeof buffer)};
  }

  ostrel::testing::TempSite site_;
};

TEST_F(DownloadServerTest, VersionConfigurationComesFirst) {
  CIpPortConfig().SetAuditIp("127.0.0.5");
  Configure(platform::Ipv4Address(127, 0, 0, 9), 8080, 1);
  // The audit IP set just above loses, because the download server IP is non-zero. A port of 0
  // then drops the ':port' part.
  EXPECT_EQ(Ask(), std::make_pair(1, std::string("127.0.0.9:8080")));
  Configure(platform::Ipv4Address(127, 0, 0, 9), 0, 1);
  EXPECT_EQ(Ask(), std::make_pair(1, std::string("127.0.0.9")));
}

TEST_F(DownloadServerTest, HardwareAuditServerWithoutPort) {
  Configure(0, 8080, 1);
  EXPECT_EQ(Ask().first, 0);  // no audit server configured
  CIpPortConfig config;
  config.SetAuditIp("127.0.0.5");
  config.SetAuditPort(8998);
  // With the download IP at 0 and audit mode 1, the audit IP is answered on its own: neither its
  // port 8998 nor the configured 8080 is added.
  EXPECT_EQ(Ask(), std::make_pair(1, std::string("127.0.0.5")));
}

TEST_F(DownloadServerTest, OtherwiseThisMachine) {
  Configure(0, 8080, 0);
  auto [result, text] = Ask();
  ASSERT_EQ(result, 1);
  size_t colon = text.find(':');
  ASSERT_NE(colon, std::string::npos) << text;
  EXPECT_EQ(text.substr(colon), ":8080");
  uint32_t address = 0;
  EXPECT_TRUE(platform::ParseIpv4(text.substr(0, colon).c_str(), &address)) << text;
  EXPECT_NE(address, 0u);
}

TEST_F(DownloadServerTest, AnAddressThatDoesNotFitIsNotCut) {
  Configure(platform::Ipv4Address(127, 0, 0, 9), 8080, 0);
  EXPECT_EQ(Ask(14), std::make_pair(0, std::string()));  // "127.0.0.9:8080" and no room for its end
  EXPECT_EQ(Ask(15), std::make_pair(1, std::string("127.0.0.9:8080")));
  // A null buffer and a size of 0 are both refused with 0.
  EXPECT_EQ(GetZodDownloadServer(nullptr, 64), 0);
  char one;
  EXPECT_EQ(GetZodDownloadServer(&one, 0), 0);
}

TEST_F(DownloadServerTest, RefusedLibraryAnswersNothing) {
  Configure(platform::Ipv4Address(127, 0, 0, 9), 8080, 0);
  SetLibraryRefused(true);
  EXPECT_EQ(Ask().first, 0);
  char message[16] = {};
  EXPECT_EQ(CheckSpecifyCommPort("127.0.0.1", 1, message, sizeof message), 0);
  EXPECT_EQ(message[0], '\0');
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QelVerifyBarID("127.0.0.1", 1, "check"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // This test has only EXPECTs, which do not return early, so the flag is cleared before the next
  // test runs.
  SetLibraryRefused(false);
}

}  // namespace
}  // namespace ostrel
