// The forwarder's real waits, once each: 2 s and 10 s between attempts, and
// the 10 s period of its worker.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hwaudit/audit_client.h"
#include "hwaudit/forwarder.h"
#include "idlog/log_counts.h"
#include "idlog_testing.h"
#include "testing/hwaudit_sim.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(ForwarderRealWaits, TheThirdAttemptComesTwelveSecondsAfterTheFirst) {
  testing::TempSite site;
  testing::Append(testing::DailyName(0), 1);
  testing::HwAuditSim sim({"--answer", "event=close,close,ok"});
  ASSERT_EQ(1, SetAuditTarget("127.0.0.1", sim.port(), 1));
  StopSignal stop;
  const auto start = Clock::now();
  EXPECT_EQ(1, RunForwarderPass(stop).accepted);
  const double took = SecondsSince(start);
  EXPECT_GE(took, 12.0);
  EXPECT_LT(took, 14.0);
  EXPECT_EQ(1, idlog::AuditedCount(0));
}

TEST(ForwarderRealWaits, TheWorkerPassesEveryTenSeconds) {
  testing::TempSite site;
  testing::HwAuditSim sim;
  ASSERT_EQ(1, SetAuditTarget("127.0.0.1", sim.port(), 1));
  StopSignal stop;
  std::thread worker([&] { RunHwAuditForwarder(stop); });
  // The first pass found nothing; the record waits for the next.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  testing::Append(testing::DailyName(0), 1);
  const auto start = Clock::now();
  EXPECT_TRUE(sim.WaitFor("] event ", 1, 15000));
  const double waited = SecondsSince(start);
  EXPECT_GE(waited, 8.5);
  EXPECT_LT(waited, 11.0);
  stop.Raise();
  worker.join();
}

}  // namespace
}  // namespace ostrel
