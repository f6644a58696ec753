/*
 * Checks that a WorkerGroup's stop ends workers blocked in long StopSignal waits, joins every
 * thread (those started after the stop too), and that a worker calling std::exit is not joined by
 * the stop its own atexit handler runs. Thread counts come from the process's thread-name list, so
 * each check is relative to a baseline taken first.
 */
#include "base/worker_group.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>

#include "testing/child_process.h"

namespace ostrel {
namespace {

// Counts every thread of this process, the test's own included, so it is only compared against a
// baseline taken before workers start.
size_t ThreadCount() { return testing::ThreadNames(getpid()).size(); }

TEST(WorkerGroupTest, StopEndsLongWaitsAndJoinsEveryThread) {
  const size_t baseline = ThreadCount();
  std::atomic<int> rounds{0};
  std::atomic<int> returned{0};
  {
    WorkerGroup group;
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(group.Start("test-worker", [&](const StopSignal& stop) {
        do {
          ++rounds;
        } while (!stop.WaitFor(3600 * 1000));
        ++returned;
      }));
    }
    while (rounds < 4) std::this_thread::yield();
    // The loop above waits until each worker has done its first round, so all four are now parked
    // in the hour-long wait.
    EXPECT_EQ(4u, group.running());
    EXPECT_EQ(baseline + 4, ThreadCount());
    std::vector<std::string> names = testing::ThreadNames(getpid());
    EXPECT_EQ(4, std::count(names.begin(), names.end(), "test-worker"));

    auto start = std::chrono::steady_clock::now();
    group.StopAndJoin();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "an hour's wait ends at the stop";
    EXPECT_EQ(4, returned.load());
    EXPECT_EQ(0u, group.running());
    EXPECT_EQ(baseline, testing::SettledThreadCount(getpid(), baseline));

    // Started after the stop: returns at once and is joined too.
    ASSERT_TRUE(group.Start("late", [&](const StopSignal& stop) {
      // Counts only when WaitFor reports true, so the total of 5 below shows a wait begun after
      // the stop returns true at once.
      if (stop.WaitFor(3600 * 1000)) ++returned;
    }));
  }
  // Leaving the block destroys the group, which joins the late worker before this check.
  EXPECT_EQ(5, returned.load());
  EXPECT_EQ(baseline, testing::SettledThreadCount(getpid(), baseline));
}

TEST(WorkerGroupTest, AWorkerThatEndsTheProcessDoesNotWaitForItself) {
  testing::ChildProcess child([] {
    // Never deleted; the static copy lets the capture-free atexit lambda reach it.
    WorkerGroup* group = new WorkerGroup;  // stopped at exit by the handler below
    static WorkerGroup* stopped = group;
    std::atexit([] { stopped->StopAndJoin(); });
    group->Start("sleeper", [](const StopSignal& stop) { stop.WaitFor(3600 * 1000); });
    // std::exit runs the atexit handler on this worker's thread, so StopAndJoin must skip joining
    // the calling thread or the child would hang past the 2 s wait.
    group->Start("ender", [](const StopSignal&) { std::exit(7); });
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    return 0;
  });
  EXPECT_EQ(7, child.Wait(2000)) << "without waiting for itself";
}

}  // namespace
}  // namespace ostrel
