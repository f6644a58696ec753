// The forwarder against hwaudit-sim: records go out in order, and the
// hardware-audit read pointer moves past one only after the server's "OK".
#include "hwaudit/forwarder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "hwaudit/audit_client.h"
#include "idlog/log_counts.h"
#include "idlog_testing.h"
#include "platform/named_mutex.h"
#include "testing/hwaudit_sim.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::HwAuditSim;

// Three 20 ms waits separate the four attempts, and a 300 ms socket timeout bounds each one, so
// held-up passes end quickly.
ForwarderTimings Fast() {
  ForwarderTimings t;
  t.retry_waits_ms[0] = t.retry_waits_ms[1] = t.retry_waits_ms[2] = 20;
  t.socket_timeout_ms = 300;
  return t;
}

// Builds the card text the sim logs for the seq-th record written in SetUp. For example, 2 gives
// card="W0000S0000002": 13 characters, which fit in the 16-byte buffer.
std::string Card(int seq) {
  char card[16];
  std::snprintf(card, sizeof card, "W0000S%07d", seq);
  return std::string("card=\"") + card + "\"";
}

class ForwarderTest : public ::testing::Test {
 protected:
  // Runs after site_ is constructed, so the three unsent records land in this test's own daily
  // log.
  void SetUp() override { testing::Append(testing::DailyName(0), 3); }

  void Target(const HwAuditSim& sim) {
    ASSERT_NE(0, sim.port());
    ASSERT_EQ(1, SetAuditTarget("127.0.0.1", sim.port(), 1));
  }

  testing::TempSite site_;
  StopSignal stop_;
};

TEST_F(ForwarderTest, AcceptedRecordsGoOutInOrderAndAreMarked) {
  HwAuditSim sim;
  Target(sim);
  const ForwarderPass pass = RunForwarderPass(stop_, Fast());
  EXPECT_EQ(3, pass.accepted);
  EXPECT_FALSE(pass.held_up);
  const auto events = sim.WaitForLines("] event ", 3);
  ASSERT_EQ(3u, events.size());
  for (int seq = 0; seq < 3; ++seq) {
    EXPECT_NE(std::string::npos, events[seq].find(Card(seq))) << events[seq];
  }
  EXPECT_EQ(3, idlog::AuditedCount(0));
  // Marking a record as audited moves the audit pointer only; the upload pointer stays at 0.
  EXPECT_EQ(0, idlog::UploadedCount(0)) << "the upload pointer is the upload's own";
  // Nothing is left: the next pass sends nothing.
  EXPECT_EQ(0, RunForwarderPass(stop_, Fast()).accepted);
  // Asking for a fourth event with a 300 ms limit still returns three, so the second pass sent
  // nothing.
  EXPECT_EQ(3u, sim.WaitForLines("] event ", 4, 300).size());
}

TEST_F(ForwarderTest, AnswersOtherThanOkLeaveThePointerAfterEveryAttempt) {
  struct Case {
    const char* answer;
    int requests;  // four attempts; any other text is sent once more at once
  };
  // "act", "off", a closed connection, silence and a stall each use one of the four attempts. An
  // unexpected text or length is sent once more at once, which doubles them to 8.
  const Case cases[] = {
      {"act", 4},   {"off", 4},     {"close", 4},   {"none", 4},
      {"stall", 4}, {"text:NO", 8}, {"bytes:3", 8}, {"bytes:5000", 8},
  };
  for (const Case& c : cases) {
    HwAuditSim sim({"--answer", std::string("event=") + c.answer});
    Target(sim);
    const ForwarderPass pass = RunForwarderPass(stop_, Fast());
    EXPECT_EQ(0, pass.accepted) << c.answer;
    EXPECT_TRUE(pass.held_up) << c.answer;
    EXPECT_EQ(0, idlog::AuditedCount(0)) << c.answer;
    // Every attempt carried the same, first record.
    EXPECT_EQ(static_cast<size_t>(c.requests), sim.WaitForLines(Card(0), c.requests).size())
        << c.answer;
    // Every event line belongs to record 0, so no later record went out while the first was held
    // up.
    EXPECT_EQ(static_cast<size_t>(c.requests), sim.WaitForLines("] event ", c.requests, 200).size())
        << c.answer;
  }
}

TEST_F(ForwarderTest, ARecordAcceptedOnItsThirdAttemptMovesThePointer) {
  // The answers apply to successive requests; the counts below show the later records accepted on
  // their first send.
  HwAuditSim sim({"--answer", "event=close,none,ok"});
  Target(sim);
  EXPECT_EQ(3, RunForwarderPass(stop_, Fast()).accepted);
  EXPECT_EQ(3u, sim.WaitForLines(Card(0), 3).size());
  EXPECT_EQ(1u, sim.WaitForLines(Card(1), 1).size());
  EXPECT_EQ(3, idlog::AuditedCount(0));
}

TEST_F(ForwarderTest, AnOtherTextIsAnsweredByAnImmediateResend) {
  HwAuditSim sim({"--answer", "event=text:busy", "--answer", "event=ok"});
  Target(sim);
  ForwarderTimings slow_retries = Fast();
  // A 60 s first retry wait, with a pass that must end in under 10 s, shows the resend after
  // "busy" waits for nothing.
  slow_retries.retry_waits_ms[0] = 60000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(3, RunForwarderPass(stop_, slow_retries).accepted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(2u, sim.WaitForLines(Card(0), 2).size());
}

TEST_F(ForwarderTest, AServerThatCannotBeReachedLeavesEverything) {
  uint16_t port;
  {
    HwAuditSim gone;
    port = gone.port();
  }
  ASSERT_EQ(1, SetAuditTarget("127.0.0.1", port, 1));
  EXPECT_TRUE(RunForwarderPass(stop_, Fast()).held_up);
  EXPECT_EQ(0, idlog::AuditedCount(0));
  // The record waits for the server; once it is back, everything goes.
  HwAuditSim sim({}, port);
  ASSERT_EQ(port, sim.port());
  EXPECT_EQ(3, RunForwarderPass(stop_, Fast()).accepted);
}

TEST_F(ForwarderTest, TheStopEndsAWaitBetweenAttemptsAtOnce) {
  HwAuditSim sim({"--answer", "event=close"});
  Target(sim);
  ForwarderTimings long_waits = Fast();
  long_waits.retry_waits_ms[0] = 60000;
  // The stop is raised 300 ms in, while the pass sits in its 60 s wait after the first failed
  // attempt.
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop_.Raise();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunForwarderPass(stop_, long_waits).held_up);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  stopper.join();
  EXPECT_EQ(0, idlog::AuditedCount(0));
}

TEST_F(ForwarderTest, APassWaitsNotForAnotherForwardersTurn) {
  HwAuditSim sim;
  Target(sim);
  // Another holder of the forwarder's named lock. The pass runs on a separate thread, so the lock
  // is held elsewhere and the pass reports skipped instead of waiting.
  platform::NamedMutex other(kForwarderLockName);
  ASSERT_TRUE(other.Lock());
  std::thread([&] { EXPECT_TRUE(RunForwarderPass(stop_, Fast()).skipped); }).join();
  other.Unlock();
  EXPECT_EQ(0, idlog::AuditedCount(0));
  // Once the lock is released, a pass sends all three records.
  EXPECT_EQ(3, RunForwarderPass(stop_, Fast()).accepted);
}

}  // namespace
}  // namespace ostrel
