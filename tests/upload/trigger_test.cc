// The upload trigger worker, run with a short period, and a run's observer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "base/stop_signal.h"
#include "centre/ipport_config.h"
#include "testing/centre_sim.h"
#include "upload/upload_run.h"
#include "upload/upload_trigger.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::CountLog;
using testing::ReceivedLines;
using testing::UploadSite;

constexpr int64_t kPeriodMs = 100;

void PointAddressConfigurationAt(const char* host, uint16_t port) {
  CIpPortConfig config;
  config.mutable_record()->centre_port = port;
  ASSERT_EQ(config.SetCenterHost(host), 1);
}

// The trigger on a thread of its own, stopped and joined when it goes.
class Trigger {
 public:
  Trigger() : thread_([this] { RunUploadTriggerEvery(stop_, kPeriodMs); }) {}
  ~Trigger() { Stop(); }
  // How long the worker took to return after the stop.
  int64_t Stop() {
    if (!thread_.joinable()) return 0;
    const auto start = std::chrono::steady_clock::now();
    stop_.Raise();
    thread_.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  }

 private:
  StopSignal stop_;
  std::thread thread_;
};

class TriggerTest : public ::testing::Test {
 protected:
  UploadSite site_;
};

TEST_F(TriggerTest, UploadsWhenTheDailyLogHasUnreadRecords) {
  CentreSim sim;
  PointAddressConfigurationAt("127.0.0.1", sim.port());
  Trigger trigger;
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPeriodMs));
  EXPECT_EQ(CountLog(sim.Lines(), "connection from"), 0) << "no log, no upload";
  // The trigger may start a run between two of the appends, so the three
  // lines may come in one run or several.
  UploadSite::AppendRecords(1, 3);
  ASSERT_EQ(sim.WaitForLines("uplog", 3).size(), 3u);
  ASSERT_TRUE(sim.WaitFor("upend", 1));
  // Everything read: the pointer stands at the end and no run follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(4 * kPeriodMs));
  const int runs = CountLog(sim.Lines(), "connection from");
  EXPECT_GE(runs, 1);
  EXPECT_FALSE(UploadPending());
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kPeriodMs));
  EXPECT_EQ(CountLog(sim.Lines(), "connection from"), runs);
  UploadSite::AppendRecords(4, 1);
  ASSERT_EQ(sim.WaitForLines("uplog", 4).size(), 4u);
  EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 4u);
  EXPECT_LT(trigger.Stop(), 1000);
}

TEST_F(TriggerTest, TheAddressConfigurationIsReadOnceAtStart) {
  CentreSim first;
  CentreSim second;
  PointAddressConfigurationAt("127.0.0.1", first.port());
  Trigger trigger;
  std::this_thread::sleep_for(std::chrono::milliseconds(kPeriodMs / 2));
  PointAddressConfigurationAt("127.0.0.1", second.port());
  UploadSite::AppendRecords(1, 1);
  ASSERT_TRUE(first.WaitFor("upend", 1));
  EXPECT_EQ(CountLog(second.Lines(), "connection from"), 0);
}

TEST_F(TriggerTest, AHostThatFillsItsWholeFieldIsUsedWhole) {
  // 36 characters: inet_aton reads the leading part as octal 0177, so the
  // whole text is 127.0.0.1, while its first 29 characters would be 0.0.0.15.
  const char host[] = "000000000000000000000000000177.0.0.1";
  ASSERT_EQ(std::strlen(host), 36u);
  CentreSim sim;
  PointAddressConfigurationAt(host, sim.port());
  {
    CIpPortConfig config;
    ASSERT_EQ(std::memcmp(config.record().centre_host, host, 36), 0);
  }
  Trigger trigger;
  UploadSite::AppendRecords(1, 2);
  ASSERT_TRUE(sim.WaitFor("upend", 1));
  EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 2u);
}

TEST_F(TriggerTest, AnUnreachableCentreIsTriedAgainEachPeriodAndNothingIsLost) {
  CentreSim sim;
  const uint16_t port = sim.port();
  sim.Kill();
  PointAddressConfigurationAt("127.0.0.1", port);
  UploadSite::AppendRecords(1, 2);
  Trigger trigger;
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kPeriodMs));
  EXPECT_EQ(UploadSite::ReadCount(), 0);
  CentreSim back({}, port);
  ASSERT_EQ(back.port(), port);
  ASSERT_TRUE(back.WaitFor("upend", 1));
  EXPECT_EQ(ReceivedLines(back.Lines()).size(), 2u);
}

TEST_F(TriggerTest, AnObserverCanEndARunAfterAnyRecord) {
  UploadSite::AppendRecords(1, 5);
  CentreSim sim;
  int calls = 0;
  const UploadRunResult run = RunUpload("127.0.0.1", sim.port(), [&](const UploadProgress& p) {
    ++calls;
    EXPECT_EQ(p.confirmed, calls);
    return p.confirmed < 3;
  });
  EXPECT_TRUE(run.handshake);
  EXPECT_EQ(run.progress.end, UploadEnd::kStopped);
  EXPECT_TRUE(run.progress.end_marker_sent);
  EXPECT_EQ(run.progress.confirmed, 3);
  EXPECT_EQ(run.result(), 0);
  EXPECT_EQ(UploadSite::ReadCount(), 3);
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 3u);
  EXPECT_EQ(CountLog(sim.Lines(), "upend"), 1);
}

}  // namespace
}  // namespace ostrel
