// A registration-client host that lives long enough for its upload trigger
// to fire, then quits: under the sanitizers, whatever the trigger left
// behind is reported by LeakSanitizer when the process ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "centre/ipport_config.h"
#include "testing/centre_sim.h"
#include "testing/child_process.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::ChildProcess;
using testing::UploadSite;

TEST(QelkavenorLeakTest, AHostWhoseTriggerFiredEndsWithoutLeaks) {
  UploadSite site;
  CentreSim sim;
  {
    CIpPortConfig config;
    config.mutable_record()->centre_port = sim.port();
    ASSERT_EQ(config.SetBarId("3201020001"), 1);
    ASSERT_EQ(config.SetCenterHost("127.0.0.1"), 1);
  }
  UploadSite::AppendRecords(1, 2);

  // Standard error with the output: that is where the sanitizers report.
  ChildProcess host([] {
    dup2(1, 2);
    execl(QELKAVENOR_PATH, QELKAVENOR_PATH, static_cast<char*>(nullptr));
    return 127;
  });
  // The trigger's first period is 15 s; its upload is what the centre sees.
  const bool fired = sim.WaitFor("upend", 1, 25000);
  host.Write("quit\n");
  const std::string output = host.ReadAll(30000);
  const int status = host.Wait(30000);
  ASSERT_TRUE(fired) << output;
  EXPECT_EQ(UploadSite::ReadCount(), 2);
  EXPECT_EQ(output.find("LeakSanitizer"), std::string::npos) << output;
  EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
  EXPECT_EQ(status, 0) << output;
}

}  // namespace
}  // namespace ostrel
