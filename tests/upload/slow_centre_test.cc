// Centres that answer slowly, reset the connection, or never answer, and a
// library that stops meanwhile: each exchange ends within its one deadline,
// or at once when stopped, and nothing unconfirmed is marked read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "base/library_state.h"
#include "centre/link_checks.h"
#include "platform/env.h"
#include "test_server.h"
#include "testing/centre_sim.h"
#include "upload/handshake.h"
#include "upload/upload_run.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::Head;
using testing::TestConnection;
using testing::TestServer;
using testing::UploadSite;
using Clock = std::chrono::steady_clock;

constexpr CentreTimeouts kShort{2000, 300};
// Each byte well within the time-out, the whole reply well beyond it.
constexpr int kTrickleMs = kShort.io_ms / 2;

const std::string kUpOk = Head(5, 18) + "OK:up successfully";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class SlowCentreTest : public ::testing::Test {
 protected:
  UploadSite site_;
};

TEST_F(SlowCentreTest, AReplySentAByteAtATimeMissesItsOneDeadline) {
  UploadSite::AppendRecords(1, 3);
  struct Case {
    const char* name;
    int quick;  // requests answered at once (the handshake of an upload)
    std::string slow_reply;
    std::function<bool(uint16_t port)> failed;
  } cases[] = {
      {"check", 0, Head(2, 2) + "OK",
       [](uint16_t port) { return VerifyBarId("127.0.0.1", port, "check", kShort) == 0; }},
      {"handshake", 0, Head(4, 0),
       [](uint16_t port) { return HandShake("127.0.0.1", port, kShort) == 0; }},
      {"upload", 1, kUpOk,
       [](uint16_t port) {
         const UploadRunResult run = RunUpload("127.0.0.1", port, {}, kShort);
         return run.progress.end == UploadEnd::kConnectionLost && run.progress.confirmed == 0;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestServer server([&](TestConnection& c) {
      std::string request;
      for (int i = 0; i < k.quick; ++i) {
        if (!c.ReadPacket(&request) || !c.Write(Head(4, 0))) return;
      }
      if (!c.ReadPacket(&request)) return;
      for (char byte : k.slow_reply) {
        if (!c.Write(std::string(1, byte))) return;
        platform::SleepMilliseconds(kTrickleMs);
      }
    });
    ::testing::internal::CaptureStdout();  // the check's and handshake's messages
    const Clock::time_point start = Clock::now();
    const bool failed = k.failed(server.port());
    const double waited = SecondsSince(start);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failed);
    EXPECT_LT(waited, 1.5);
  }
  EXPECT_EQ(UploadSite::ReadCount(), 0);
}

// The centre answers the first line and, ahead of time, a second, then
// resets the connection: the second line cannot go out, so the answer that
// is still waiting to be read belongs to no line, and the record stays
// unread.
TEST_F(SlowCentreTest, ALineThatCannotBeSentEndsTheRun) {
  UploadSite::AppendRecords(1, 3);
  std::atomic<bool> reset{false};
  std::atomic<int> lines{0};
  TestServer server([&](TestConnection& c) {
    std::string packet;
    if (!c.ReadPacket(&packet) || !c.Write(Head(4, 0))) return;
    while (c.ReadPacket(&packet) && packet[2] == 5 && packet.size() > 8) {
      ++lines;
      c.Write(kUpOk + kUpOk);
      c.Reset();
      reset = true;
    }
  });
  // Holds the run after the first record until the reset has happened.
  const UploadObserver after_reset = [&](const UploadProgress&) {
    for (int i = 0; i < 500 && !reset; ++i) platform::SleepMilliseconds(10);
    return true;
  };
  const Clock::time_point start = Clock::now();
  const UploadRunResult run = RunUpload("127.0.0.1", server.port(), after_reset, kShort);
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_TRUE(reset);
  EXPECT_EQ(run.progress.end, UploadEnd::kConnectionLost);
  EXPECT_FALSE(run.progress.end_marker_sent);
  EXPECT_EQ(run.progress.confirmed, 1);
  EXPECT_EQ(UploadSite::ReadCount(), 1);
  EXPECT_EQ(lines, 1);
}

// With the real time-outs: a run waiting for an answer that never comes, and
// a second run waiting for its turn, both end at once when the library stops.
TEST_F(SlowCentreTest, StoppingEndsARunAndItsWaitingSuccessorAtOnce) {
  UploadSite::AppendRecords(1, 2);
  CentreSim sim({"--answer", "uplog=stall"});
  auto first = std::async(std::launch::async, [&] { return RunUpload("127.0.0.1", sim.port()); });
  ASSERT_NE(sim.WaitForLine("-> stall"), "");
  auto second = std::async(std::launch::async, [&] { return RunUpload("127.0.0.1", sim.port()); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  const Clock::time_point start = Clock::now();
  RaiseLibraryStopping();
  const UploadRunResult stopped = first.get();
  const UploadRunResult waited = second.get();
  EXPECT_LT(SecondsSince(start), 1.0);
  ClearLibraryStopping();
  EXPECT_EQ(stopped.progress.end, UploadEnd::kConnectionLost);
  EXPECT_FALSE(waited.handshake);
  EXPECT_EQ(UploadSite::ReadCount(), 0);
  EXPECT_EQ(testing::CountLog(sim.Lines(), "connection from"), 1);
}

}  // namespace
}  // namespace ostrel
