// Uploads of one log that start together, in two threads and in two
// registration-client processes: they take turns, so every record reaches the
// centre exactly once.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <future>
#include <map>
#include <string>

#include "centre/ipport_config.h"
#include "testing/centre_sim.h"
#include "upload/upload_run.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::ReceivedLines;
using testing::UploadSite;

// Enough that two runs started together would overlap for many records.
constexpr int kRecords = 1500;

// Card number -> how often centre-sim received it, once both runs ended.
std::map<std::string, int> Received(CentreSim& sim) {
  EXPECT_TRUE(sim.WaitFor("] closed", 2, 30000));
  std::map<std::string, int> seen;
  for (const auto& line : ReceivedLines(sim.Lines())) ++seen[line.card];
  return seen;
}

void ExpectEachOnce(const std::map<std::string, int>& seen) {
  EXPECT_EQ(seen.size(), static_cast<size_t>(kRecords));
  int twice = 0;
  for (const auto& [card, count] : seen) twice += count > 1 ? 1 : 0;
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(UploadSite::ReadCount(), kRecords);
}

int QelkavenorUpload() {
  FILE* p = popen((std::string(QELKAVENOR_PATH) + " upload 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buffer[4096];
  while (fread(buffer, 1, sizeof buffer, p) > 0) {
  }
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SerialUploadTest : public ::testing::Test {
 protected:
  void SetUp() override { UploadSite::AppendRecords(1, kRecords); }
  UploadSite site_;
};

TEST_F(SerialUploadTest, TwoThreads) {
  CentreSim sim;
  auto run = [&] { return RunUpload("127.0.0.1", sim.port()).result(); };
  auto first = std::async(std::launch::async, run);
  auto second = std::async(std::launch::async, run);
  EXPECT_EQ(first.get(), 1);
  EXPECT_EQ(second.get(), 1);
  ExpectEachOnce(Received(sim));
}

TEST_F(SerialUploadTest, TwoProcesses) {
  CentreSim sim;
  {
    CIpPortConfig config;
    config.mutable_record()->centre_port = sim.port();
    ASSERT_EQ(config.SetCenterHost("127.0.0.1"), 1);
  }
  auto first = std::async(std::launch::async, QelkavenorUpload);
  auto second = std::async(std::launch::async, QelkavenorUpload);
  EXPECT_EQ(first.get(), 0);
  EXPECT_EQ(second.get(), 0);
  ExpectEachOnce(Received(sim));
}

}  // namespace
}  // namespace ostrel
