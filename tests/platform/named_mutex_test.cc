/*
 * Checks NamedMutex, its scoped NamedMutexLock and ProcessMarker. Threads, whether each has its
 * own object of one name or all share one object, must exclude each other, and so must forked
 * ChildProcess instances. The owner may lock again and must unlock as many times as it locked.
 * Children report progress with Say lines that the parent reads with ReadLine, and the parent
 * answers with Write, which Hear waits for, so each step happens in a fixed order.
 */
#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "child_lines.h"
#include "platform/env.h"
#include "platform/file.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

using testing::ChildProcess;
using testing::Hear;
using testing::Say;

// How often a holder found another inside while `threads` threads take turns
// through `mutex_of(thread)`.
int Overlaps(int threads, const std::function<NamedMutex*(int)>& mutex_of) {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      NamedMutex* mutex = mutex_of(t);
      for (int i = 0; i < 200; ++i) {
        // A lock that is not held counts as an overlap and ends that thread, so a failing mutex
        // can never pass as zero overlaps.
        NamedMutexLock lock(mutex);
        if (!lock.held()) {
          ++overlaps;
          return;
        }
        // inside rising above 1 means another thread holds the lock at the same time; the yield
        // widens the window in which that would show.
        if (++inside != 1) ++overlaps;
        std::this_thread::yield();
        --inside;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return overlaps;
}

// Four objects of one name must exclude each other just as the single shared object does, so
// exclusion holds between objects and not only within one.
TEST(NamedMutexTest, ThreadsExcludeEachOtherWithOwnOrSharedObjects) {
  testing::TempSite site;
  std::vector<std::unique_ptr<NamedMutex>> own;
  for (int t = 0; t < 4; ++t) own.push_back(std::make_unique<NamedMutex>("IdLogMutex"));
  EXPECT_EQ(Overlaps(4, [&](int t) { return own[t].get(); }), 0);

  NamedMutex shared("IdLogMutex");
  EXPECT_EQ(Overlaps(4, [&](int) { return &shared; }), 0);
}

// Lock then TryLock gives the owner thread two holds. After one Unlock, another object and another
// thread on the same object both still fail, and only the second Unlock frees the mutex.
TEST(NamedMutexTest, OwnerMayLockAgainAndOthersWaitUntilTheLastUnlock) {
  testing::TempSite site;
  NamedMutex mutex("m");
  ASSERT_TRUE(mutex.valid());
  ASSERT_TRUE(mutex.Lock());
  ASSERT_TRUE(mutex.TryLock());
  auto other_gets_it = [&] {
    bool got = false;
    std::thread([&] {
      NamedMutex other("m");
      got = other.TryLock();
      if (got) other.Unlock();
    }).join();
    return got;
  };
  auto shared_gets_it = [&] {
    bool got = false;
    std::thread([&] {
      mutex.Unlock();  // not the owner: does nothing
      got = mutex.LockFor(20);
      if (got) mutex.Unlock();
    }).join();
    return got;
  };
  mutex.Unlock();
  EXPECT_FALSE(other_gets_it());
  EXPECT_FALSE(shared_gets_it());
  mutex.Unlock();
  EXPECT_TRUE(other_gets_it());
  EXPECT_TRUE(shared_gets_it());
}

// LockFor must wait at least its full time, including zero, before failing. A waiter with a long
// limit must return soon after the holder unlocks 50 ms later.
TEST(NamedMutexTest, LockForWaitsItsTimeThenGivesUp) {
  testing::TempSite site;
  NamedMutex holder("m");
  ASSERT_TRUE(holder.Lock());
  for (int64_t ms : {0, 50, 200}) {
    NamedMutex waiter("m");
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waiter.LockFor(ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms));
  }
  // A waiter still waiting gets the mutex as soon as it is released.
  std::thread waiter([] {
    NamedMutex mutex("m");
    EXPECT_TRUE(mutex.LockFor(10000));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  holder.Unlock();
  waiter.join();
}

// A "Global\" prefix is dropped, and '/' and '%' are stored as %2F and %25, so the first two names
// share one lock file while "y%z" has a different one.
TEST(NamedMutexTest, NamesAreFilesOfTheLocksFolder) {
  testing::TempSite site;
  NamedMutex a("Global\\x/../y%z");
  NamedMutex b("x/../y%z");
  ASSERT_TRUE(a.Lock());
  EXPECT_FALSE(b.TryLock());  // the same object
  EXPECT_TRUE(PathExists(site.root() + "/run/locks/x%2F..%2Fy%25z.lock"));
  NamedMutex other("y%z");
  EXPECT_TRUE(other.TryLock());
}

// A regular file at run keeps the lock folder from being made. The mutex is then invalid, every
// lock attempt, the scoped lock and the marker all fail, and Unlock has no effect.
TEST(NamedMutexTest, UnusableRootGivesAnInvalidMutex) {
  testing::TempSite site;
  ASSERT_TRUE(WriteFileAtomic(site.root() + "/run", "a file where a folder belongs").ok());
  NamedMutex mutex("m");
  EXPECT_FALSE(mutex.valid());
  EXPECT_FALSE(mutex.Lock());
  EXPECT_FALSE(mutex.LockFor(10));
  mutex.Unlock();
  NamedMutexLock lock(&mutex);
  EXPECT_FALSE(lock.held());
  ProcessMarker marker("m");
  EXPECT_FALSE(marker.held());
  EXPECT_FALSE(marker.already_exists());
}

// Each child adds one to a number in a file, read and written back under the
// mutex; a lost update would show in the total.
TEST(NamedMutexTest, ProcessesExcludeEachOther) {
  testing::TempSite site;
  const std::string counter = site.root() + "/counter";
  // Eight zero bytes hold the counter as a uint64_t in the machine's byte order.
  ASSERT_TRUE(WriteFileAtomic(counter, std::string(8, '\0')).ok());
  constexpr int kChildren = 3;
  constexpr int kRounds = 200;
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(std::make_unique<ChildProcess>([&] {
      NamedMutex mutex("counter");
      File file;
      if (!file.Open(counter, File::Mode::kReadWrite)) return 1;
      for (int i = 0; i < kRounds; ++i) {
        NamedMutexLock lock(&mutex);
        uint64_t n = 0;
        // A child's exit code says where it failed: 1 on opening the file, 2 when it lacks the
        // lock or gets a short read, and 3 on the write.
        if (!lock.held() || file.ReadAt(0, &n, sizeof(n)) != sizeof(n)) return 2;
        std::this_thread::yield();
        ++n;
        if (!file.WriteAt(0, &n, sizeof(n))) return 3;
      }
      return 0;
    }));
  }
  // With 3 children doing 200 rounds each, the count must come to exactly 600 if no update was
  // lost.
  for (auto& child : children) EXPECT_EQ(child->Wait(), 0);
  File file;
  ASSERT_TRUE(file.Open(counter, File::Mode::kRead));
  uint64_t n = 0;
  ASSERT_EQ(file.ReadAt(0, &n, sizeof(n)), 8);
  EXPECT_EQ(n, uint64_t{kChildren * kRounds});
}

// The child holds the lock until the parent writes a line, so the parent's TryLock and 100 ms
// LockFor fail meanwhile. TryLock succeeds only after the child says "unlocked".
TEST(NamedMutexTest, HolderInAnotherProcessBlocksUntilItUnlocks) {
  testing::TempSite site;
  ChildProcess child([] {
    NamedMutex mutex("m");
    if (!mutex.Lock()) return 1;
    Say("locked");
    Hear();
    mutex.Unlock();
    Say("unlocked");
    Hear();
    return 0;
  });
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line));
  ASSERT_EQ(line, "locked");
  NamedMutex mutex("m");
  EXPECT_FALSE(mutex.TryLock());
  EXPECT_FALSE(mutex.LockFor(100));
  child.Write("go\n");
  ASSERT_TRUE(child.ReadLine(&line));
  EXPECT_EQ(line, "unlocked");
  EXPECT_TRUE(mutex.TryLock());
  child.Write("end\n");
  EXPECT_EQ(child.Wait(), 0);
}

// A holder killed with SIGKILL runs none of its own cleanup, yet both the mutex and the marker
// must become free once it dies. Wait reports that death as 128 plus the signal number.
TEST(NamedMutexTest, HolderKilledWithSigkillFreesIt) {
  testing::TempSite site;
  ChildProcess child([] {
    NamedMutex mutex("m");
    ProcessMarker marker("first");
    if (!mutex.Lock() || !marker.held()) return 1;
    Say("holding");
    for (;;) pause();
  });
  std::string line;
  ASSERT_TRUE(child.ReadLine(&line));
  ASSERT_EQ(line, "holding");
  NamedMutex mutex("m");
  EXPECT_FALSE(mutex.LockFor(100));
  EXPECT_TRUE(ProcessMarker("first").already_exists());

  child.Signal(SIGKILL);
  EXPECT_EQ(child.Wait(), 128 + SIGKILL);
  EXPECT_TRUE(mutex.LockFor(5000));
  ProcessMarker marker("first");
  EXPECT_TRUE(marker.held());
  EXPECT_FALSE(marker.already_exists());
}

// The child returns 10 when it finds the marker already held, 20 when it gets the marker itself,
// and 30 otherwise. A second object in the same process also sees the marker as existing, and the
// marker is free again once the first object is gone.
TEST(ProcessMarkerTest, FirstHolderKeepsItForItsLife) {
  testing::TempSite site;
  auto second_process_sees = [] {
    ChildProcess child([] {
      ProcessMarker marker("qelkavenor");
      return marker.already_exists() ? 10 : marker.held() ? 20 : 30;
    });
    return child.Wait();
  };
  {
    ProcessMarker first("qelkavenor");
    EXPECT_TRUE(first.held());
    EXPECT_FALSE(first.already_exists());
    ProcessMarker second("qelkavenor");
    EXPECT_TRUE(second.already_exists());
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second_process_sees(), 10);
  }
  EXPECT_EQ(second_process_sees(), 20);
  ProcessMarker again("qelkavenor");
  EXPECT_TRUE(again.held());
}

}  // namespace
}  // namespace ostrel::platform
