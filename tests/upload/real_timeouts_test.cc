// The real time-outs of the link to the centre, each waited out once, through
// the paths the library runs: the exports and the upload trigger worker.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/stop_signal.h"
#include "centre/ipport_config.h"
#include "ostrel/ostrel.h"
#include "testing/centre_sim.h"
#include "upload/upload_trigger.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::CountLog;
using testing::UploadSite;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class RealTimeoutsTest : public ::testing::Test {
 protected:
  UploadSite site_;
};

TEST_F(RealTimeoutsTest, ConnectGivesUpAfter10Seconds) {
  CentreSim sim({"--accept-delay", "13000"});
  ::testing::internal::CaptureStdout();
  const Clock::time_point start = Clock::now();
  // The centre-sim waits 13 s before accepting, more than the 10 s connect time-out, so the verify
  // fails first; CaptureStdout keeps its messages out of the test output.
  EXPECT_EQ(QelVerifyBarID("127.0.0.1", sim.port(), "check"), 0);
  const double waited = SecondsSince(start);
  ::testing::internal::GetCapturedStdout();
  EXPECT_GT(waited, 9.5);
  // The bounds 9.5–12.5 s take in scheduling slack and still end before the 13 s accept.
  EXPECT_LT(waited, 12.5);
}

TEST_F(RealTimeoutsTest, AnUnansweredRecordIsGivenUpAfter15Seconds) {
  UploadSite::AppendRecords(1, 1);
  CentreSim sim({"--answer", "uplog=stall"});
  char host[] = "127.0.0.1";
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(QelUp(host, sim.port()), 0);
  const double waited = SecondsSince(start);
  EXPECT_GT(waited, 14.5);
  EXPECT_LT(waited, 20);
  // The stalled record was never confirmed, so it stays unread.
  EXPECT_EQ(UploadSite::ReadCount(), 0);
}

TEST_F(RealTimeoutsTest, TheTriggerLooksEvery15Seconds) {
  CentreSim sim;
  {
    CIpPortConfig config;
    config.mutable_record()->centre_port = sim.port();
    ASSERT_EQ(config.SetCenterHost("127.0.0.1"), 1);
  }
  UploadSite::AppendRecords(1, 1);
  StopSignal stop;
  const Clock::time_point start = Clock::now();
  std::thread trigger([&] { RunUploadTrigger(stop); });
  const bool connected = sim.WaitFor("connection from", 1, 20000);
  // The time is taken before the stop, so it measures only the wait for the first connection.
  const double waited = SecondsSince(start);
  stop.Raise();
  // The worker is stopped and joined before any ASSERT can return from the test, because
  // destroying a joinable std::thread calls std::terminate.
  trigger.join();
  ASSERT_TRUE(connected);
  // No connection comes before the trigger's first 15 s period has passed.
  EXPECT_GT(waited, 14.5);
  EXPECT_LT(waited, 20);
}

}  // namespace
}  // namespace ostrel
