// The pipeline's per-event threads: reaped as they end, stopped and joined
// at unload, never touching freed state when one outlasts the grace.
#include "relay/event_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/env.h"
#include "platform/local_time.h"

namespace ostrel {
namespace {

bool WaitUntilIdle(const EventThreads& threads) {
  for (int i = 0; i < 1000 && threads.running() > 0; ++i) platform::SleepMilliseconds(5);
  return threads.running() == 0;
}

TEST(EventThreadsTest, RunsEachBodyOnAThreadOfItsOwn) {
  EventThreads threads;
  std::atomic<int> ran{0};
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> other_thread{true};
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(threads.Start([&](const StopSignal&) {
      if (std::this_thread::get_id() == caller) other_thread = false;
      ++ran;
    }));
  }
  EXPECT_TRUE(WaitUntilIdle(threads));
  EXPECT_EQ(ran, 50);
  EXPECT_TRUE(other_thread);
}

TEST(EventThreadsTest, StopReachesWaitingThreadsAndRefusesNewOnes) {
  EventThreads threads;
  std::atomic<int> stopped{0};
  for (int i = 0; i < 3; ++i) {
    threads.Start([&](const StopSignal& stop) { stopped += stop.WaitFor(60000) ? 1 : 0; });
  }
  const int64_t start = platform::MonotonicMilliseconds();
  threads.StopAndJoin();
  EXPECT_LT(platform::MonotonicMilliseconds() - start, 5000);
  EXPECT_EQ(stopped, 3);
  EXPECT_EQ(threads.running(), 0u);
  EXPECT_FALSE(threads.Start([](const StopSignal&) {}));
}

TEST(EventThreadsTest, AThreadThatOutlastsTheGraceIsLeftBehindSafely) {
  std::atomic<bool> finished{false};
  {
    EventThreads threads;
    threads.Start([&](const StopSignal&) {
      platform::SleepMilliseconds(300);  // deaf to the stop signal, like a message box
      finished = true;
    });
    const int64_t start = platform::MonotonicMilliseconds();
    threads.StopAndJoin(50);
    EXPECT_LT(platform::MonotonicMilliseconds() - start, 250);
  }
  // The object is gone; the thread ends later on state it shares.
  for (int i = 0; i < 200 && !finished; ++i) platform::SleepMilliseconds(5);
  EXPECT_TRUE(finished);
  platform::SleepMilliseconds(20);
}

TEST(EventThreadsTest, AThreadMayStopTheThreadsItBelongsTo) {
  // As a warning thread does when it ends the process.
  EventThreads threads;
  std::atomic<bool> returned{false};
  threads.Start([&](const StopSignal&) {
    threads.StopAndJoin(10000);  // does not wait for itself
    returned = true;
  });
  for (int i = 0; i < 600 && !returned; ++i) platform::SleepMilliseconds(5);
  EXPECT_TRUE(returned);
  platform::SleepMilliseconds(20);
}

}  // namespace
}  // namespace ostrel
