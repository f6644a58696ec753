// The older build's hardware-audit road: the server's address from the
// product key, and the queue of events with its worker, against hwaudit-sim.
#include "hwaudit/older_audit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "hwaudit/audit_client.h"
#include "platform/debug_output.h"
#include "platform/registry.h"
#include "testing/hwaudit_sim.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::HwAuditSim;

// The same fast timings as the forwarder tests: 20 ms between attempts and a 300 ms socket
// timeout.
ForwarderTimings Fast() {
  ForwarderTimings t;
  t.retry_waits_ms[0] = t.retry_waits_ms[1] = t.retry_waits_ms[2] = 20;
  t.socket_timeout_ms = 300;
  return t;
}

// The card number is zero-padded to 10 digits, so Event(7) carries "0000000007", which matches
// Card(7).
ID_LOG_RECORD Event(int n) {
  ID_LOG_RECORD r{};
  std::snprintf(r.card_number, sizeof r.card_number, "%010d", n);
  std::snprintf(r.event_time, sizeof r.event_time, "2026-01-02 03:04:05");
  r.event_kind = 1;
  return r;
}

std::string Card(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "card=\"%010d\"", n);
  return text;
}

// Empties the process's queue, which outlives each test.
void Drain() {
  while (ProcessOlderAuditQueue().size() > 0) ProcessOlderAuditQueue().PopFront();
}

class OlderAuditTest : public ::testing::Test {
 protected:
  // The queue belongs to the process, so it is emptied both before and after each test.
  void SetUp() override { Drain(); }
  void TearDown() override { Drain(); }
  testing::TempSite site_;
};

TEST_F(OlderAuditTest, TheAddressComesFromTheProductKeyWhoseValuesAreMadeWhenMissing) {
  // Loading fails while the server value is empty. Loading also creates the missing values: an
  // empty server and port "8998".
  EXPECT_FALSE(LoadOlderAuditTarget()) << "no server yet";
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  std::string server, port;
  EXPECT_TRUE(key.GetString(kAuditServerValue, &server));
  EXPECT_EQ(server, "");
  EXPECT_TRUE(key.GetString(kAuditPortValue, &port));
  EXPECT_EQ(port, "8998");

  ASSERT_TRUE(key.SetString(kAuditServerValue, "192.168.0.7"));
  ASSERT_TRUE(key.SetString(kAuditPortValue, "9001"));
  EXPECT_TRUE(LoadOlderAuditTarget());
  EXPECT_EQ(CurrentAuditTarget().ip, "192.168.0.7");
  EXPECT_EQ(CurrentAuditTarget().port, 9001);
  // A port that is no number is the default one.
  ASSERT_TRUE(key.SetString(kAuditPortValue, "x"));
  EXPECT_TRUE(LoadOlderAuditTarget());
  EXPECT_EQ(CurrentAuditTarget().port, 8998);
}

TEST_F(OlderAuditTest, TheOlderNoticeQueryTellsItsProgressOnTheDebuggerOutput) {
  std::vector<std::string> lines;
  // Every debugger-output line is captured into lines for the checks below.
  platform::SetDebugOutputHook([&lines](std::string_view line) { lines.emplace_back(line); });
  // No server to be reached.
  ASSERT_EQ(SetAuditTarget("127.0.0.1", 1, 1), 1);
  EXPECT_EQ(QueryOlderNotices(), 0);
  ASSERT_EQ(lines.size(), 2u);
  // 硬件通知汇报 服务器  Host:127.0.0.1,Port:1, then 连接硬件失败!
  EXPECT_EQ(lines[0],
            "\xd3\xb2\xbc\xfe\xcd\xa8\xd6\xaa\xbb\xe3\xb1\xa8 \xb7\xfe\xce\xf1\xc6\xf7"
            "  Host:127.0.0.1,Port:1");
  EXPECT_EQ(lines[1], "\xc1\xac\xbd\xd3\xd3\xb2\xbc\xfe\xca\xa7\xb0\xdc!");

  lines.clear();
  HwAuditSim sim({"--notice", "Centre|First|2026-01-02 03:04:05", "--notice",
                  "Centre|Second|2026-01-02 03:04:06"});
  ASSERT_EQ(SetAuditTarget("127.0.0.1", sim.port(), 1), 1);
  EXPECT_EQ(QueryOlderNotices(), 2);
  // The hook is cleared before lines goes out of scope, because the hook holds a reference to it.
  platform::SetDebugOutputHook(nullptr);
  ASSERT_EQ(lines.size(), 4u);
  // 有通知内容，标题:%s for each, then 获取到硬件通知汇报返回数据内容长度:674
  EXPECT_EQ(lines[1], "\xd3\xd0\xcd\xa8\xd6\xaa\xc4\xda\xc8\xdd\xa3\xac\xb1\xea\xcc\xe2:First");
  EXPECT_EQ(lines[2], "\xd3\xd0\xcd\xa8\xd6\xaa\xc4\xda\xc8\xdd\xa3\xac\xb1\xea\xcc\xe2:Second");
  // 674 is the length of the reply: two 337-byte notices.
  EXPECT_NE(lines[3].find(":674"), std::string::npos) << lines[3];
}

TEST_F(OlderAuditTest, TheQueueHoldsAtMostItsLimitAndRefusesMoreWithMinusOne) {
  for (size_t i = 0; i < kOlderAuditQueueLimit; ++i) {
    ASSERT_EQ(QueueOlderAuditEvent(Event(static_cast<int>(i))), 1) << i;
  }
  // One more event than the limit is refused, and what the queue already holds is kept.
  EXPECT_EQ(QueueOlderAuditEvent(Event(5000)), kOlderAuditQueueFull);
  EXPECT_EQ(ProcessOlderAuditQueue().size(), kOlderAuditQueueLimit);
  // What it holds is kept, oldest first.
  HW_LOG_RECORD first;
  StopSignal stop;
  // The oldest event, Event(0), is still at the front.
  ASSERT_TRUE(ProcessOlderAuditQueue().Front(&first, stop));
  EXPECT_STREQ(first.card_number, "0000000000");
}

TEST_F(OlderAuditTest, TheWorkerDeliversInOrderAndKeepsARefusedEventFirstInLine) {
  // The first event is refused four times over (each "no" answered by one
  // more send at once), then the server takes everything.
  HwAuditSim sim({"--answer", "event=close,close,close,close,ok"});
  ASSERT_EQ(SetAuditTarget("127.0.0.1", sim.port(), 1), 1);
  for (int n = 1; n <= 3; ++n) ASSERT_EQ(QueueOlderAuditEvent(Event(n)), 1);
  StopSignal stop;
  // The queue is filled before the worker starts, so it finds three events in order.
  std::thread worker([&] { RunOlderAuditQueueWith(stop, Fast(), 20); });
  ASSERT_TRUE(sim.WaitFor(Card(3), 1));
  // Waits up to 100 × 20 ms for the worker to empty the queue after the last send.
  for (int i = 0; i < 100 && ProcessOlderAuditQueue().size() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop.Raise();
  worker.join();
  EXPECT_EQ(ProcessOlderAuditQueue().size(), 0u);
  // Record 1 was sent five times: four closed connections, then the accepted send. Records 2 and 3
  // went out once each, after it.
  EXPECT_EQ(sim.WaitForLines(Card(1), 5).size(), 5u);
  EXPECT_EQ(sim.WaitForLines(Card(2), 1).size(), 1u);
  const auto events = sim.WaitForLines("] event ", 7);
  ASSERT_EQ(events.size(), 7u);
  EXPECT_NE(events[5].find(Card(2)), std::string::npos);
  EXPECT_NE(events[6].find(Card(3)), std::string::npos);
}

TEST_F(OlderAuditTest, AStoppedWorkerLeavesTheQueueAsItWas) {
  HwAuditSim sim({"--answer", "event=close"});
  ASSERT_EQ(SetAuditTarget("127.0.0.1", sim.port(), 1), 1);
  ASSERT_EQ(QueueOlderAuditEvent(Event(1)), 1);
  StopSignal stop;
  // The long third argument keeps the worker from going round again before the stop is raised.
  std::thread worker([&] { RunOlderAuditQueueWith(stop, Fast(), 60000); });
  // Four requests for record 1 all met a closed connection, so the worker is held up on it when
  // stopped.
  ASSERT_TRUE(sim.WaitFor(Card(1), 4));
  stop.Raise();
  worker.join();
  // The refused event stays queued after the worker is stopped.
  EXPECT_EQ(ProcessOlderAuditQueue().size(), 1u);
}

}  // namespace
}  // namespace ostrel
