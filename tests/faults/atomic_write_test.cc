// Whole-file replacement under failures and deaths: the target holds the old
// or the new contents, never a mix, and nothing else is left in the folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "fault_sweep.h"
#include "platform/env.h"
#include "platform/fault_injection.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;
using platform::FaultKind;

// Lists every entry in the folder, so a check can prove no temporary survives beside the target.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Uses EXPECT, so an unreadable file records a failure, returns "" and lets the test go on.
std::string Contents(const std::string& path) {
  std::string contents;
  EXPECT_TRUE(platform::ReadFile(path, &contents)) << path;
  return contents;
}

// The two contents differ in both byte and length, so a file holding any mix of them equals
// neither.
const std::string kOld(3000, 'o');
const std::string kNew(200000, 'n');  // several writes

// Measures how many file operations one atomic write makes, fails the last of them, then
// interrupts per_write operations and checks the count.
TEST(FaultSeamTest, FailsTheKthOperationCountsAndRetriesAnInjectedEintr) {
  TempSite site;
  const std::string path = site.root() + "/file";
  platform::ScopedFaultReset reset;
  platform::CountFaultOperations();
  ASSERT_TRUE(platform::WriteFileAtomic(path, "one").ok());
  const int64_t per_write = platform::FaultOperationCount(FaultKind::kFile);
  EXPECT_GE(per_write, 4) << "open folder, create, write, sync, link or rename";

  platform::ResetFaults();
  // Failing operation number per_write, the last one, must still leave "one", report EIO and name
  // the path.
  platform::InjectFault(FaultKind::kFile, per_write, EIO);
  const platform::Status failed = platform::WriteFileAtomic(path, "two");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(EIO, failed.code());
  EXPECT_NE(std::string::npos, failed.ToString().find(path)) << failed.ToString();
  EXPECT_EQ("one", Contents(path));

  // An interrupted call is made again: one more operation, same outcome.
  platform::ResetFaults();
  // Every interrupted call is retried and counted again, so per_write interruptions add per_write
  // operations. For example, 5 per write gives 10.
  for (int64_t k = 1; k <= per_write; ++k) platform::InjectFault(FaultKind::kFile, k, EINTR);
  EXPECT_TRUE(platform::WriteFileAtomic(path, "three").ok());
  EXPECT_EQ(2 * per_write, platform::FaultOperationCount(FaultKind::kFile));
  EXPECT_EQ("three", Contents(path));

  platform::ResetFaults();
  // ResetFaults disarms and zeroes the count, and counting stays off until CountFaultOperations is
  // called again.
  EXPECT_EQ(0, platform::FaultOperationCount(FaultKind::kFile));
  ASSERT_TRUE(platform::WriteFileAtomic(path, "four").ok());
  EXPECT_EQ(0, platform::FaultOperationCount(FaultKind::kFile)) << "unarmed: nothing counted";
}

// A true parameter keeps unnamed temporaries available, and false simulates their absence so the
// named-temporary path runs. The destructor restores false for later tests.
class AtomicWriteTest : public ::testing::TestWithParam<bool> {
 protected:
  AtomicWriteTest() { platform::SimulateNoUnnamedFiles(!GetParam()); }
  ~AtomicWriteTest() override { platform::SimulateNoUnnamedFiles(false); }
};

// Under any fault the write either reports failure and leaves the whole old file, or succeeds with
// the whole new one. EINTR must always succeed.
TEST_P(AtomicWriteTest, EveryFailingOperationLeavesTheOldFileAndNothingElse) {
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      const std::string path = site.root() + "/qel.ini";
      ASSERT_TRUE(platform::WriteFileAtomic(path, kOld).ok());
      Arm(fault, k);
      const bool ok = platform::WriteFileAtomic(path, kNew).ok();
      Disarm(fault);
      if (fault.error == EINTR) {
        EXPECT_TRUE(ok);
      }
      EXPECT_EQ(ok ? kNew : kOld, Contents(path));
      // The exact set proves no temporary, named or not, is left after a failed write.
      EXPECT_EQ(std::set<std::string>{"qel.ini"}, Names(site.root()));
    });
    // A sweep that stops at k=1 counted no operation, so nothing would have been tested.
    EXPECT_GT(ran, 1) << fault.name;
  }
}

// A writer stopped at each of its operations in turn, then killed.
TEST_P(AtomicWriteTest, AWriterKilledAnywhereLeavesNothingBehind) {
  int stops = 0;
  // 100 is only a bound. The loop ends at the first k that the writer runs past without stopping.
  for (int k = 1; k <= 100; ++k) {
    SCOPED_TRACE("stopped at operation " + std::to_string(k));
    TempSite site;
    const std::string path = site.root() + "/qel.ini";
    ASSERT_TRUE(platform::WriteFileAtomic(path, kOld).ok());
    ChildProcess writer([&] {
      // Runs at each file or lock operation. When the combined count equals k, the child prints
      // which kind stopped it and blocks on stdin.
      platform::SetFaultHook([k](FaultKind kind, int64_t) {
        if (platform::FaultOperationCount(FaultKind::kFile) +
                platform::FaultOperationCount(FaultKind::kLock) !=
            k) {
          return;
        }
        const char* line = kind == FaultKind::kLock ? "stopped lock\n" : "stopped file\n";
        ssize_t n = write(STDOUT_FILENO, line, std::strlen(line));
        char go;
        n = read(STDIN_FILENO, &go, 1);  // until told to go on, or killed
        (void)n;
      });
      return platform::WriteFileAtomic(path, kNew).ok() ? 0 : 1;
    });
    std::string line;
    // No line means the child finished in fewer than k operations, so every stopping point has now
    // been tried.
    if (!writer.ReadLine(&line)) {
      EXPECT_EQ(0, writer.Wait());  // ran to its end before operation k
      EXPECT_EQ(kNew, Contents(path));
      EXPECT_EQ(std::set<std::string>{"qel.ini"}, Names(site.root()));
      break;
    }
    ++stops;
    const std::set<std::string> while_stopped = Names(site.root());
    // A second writer replaces the file while the first is paused, to see what it does with the
    // paused writer's files.
    const platform::Status beside = platform::WriteFileAtomic(path, kOld);
    ASSERT_TRUE(beside.ok()) << beside.ToString();
    if (line == "stopped lock") {
      // Its named temporary was not locked yet, so the other writer took it
      // for a dead one's: the writer notices and starts again.
      writer.Write("go\n");
      // Once told to go on, the stopped writer still succeeds, and its contents win because it
      // finishes last.
      EXPECT_EQ(0, writer.Wait());
      EXPECT_EQ(kNew, Contents(path));
      EXPECT_EQ(std::set<std::string>{"qel.ini"}, Names(site.root()));
      continue;
    }
    // A live writer's temporary is its own: another writer leaves it alone.
    for (const std::string& name : while_stopped) {
      EXPECT_TRUE(fs::exists(site.root() + "/" + name)) << name << " taken from a live writer";
    }
    // SIGKILL gives the writer no chance to clean up. Wait reports 128 plus the signal, 137 for
    // signal 9.
    writer.Signal(SIGKILL);
    EXPECT_EQ(128 + SIGKILL, writer.Wait());
    const std::string after_death = Contents(path);
    EXPECT_TRUE(after_death == kOld || after_death == kNew) << "a mix of old and new";
    // The next writer removes whatever the dead one left.
    ASSERT_TRUE(platform::WriteFileAtomic(path, "next").ok());
    EXPECT_EQ("next", Contents(path));
    EXPECT_EQ(std::set<std::string>{"qel.ini"}, Names(site.root()));
  }
  // At least four distinct stopping points must have been reached.
  EXPECT_GE(stops, 4);
}

TEST_P(AtomicWriteTest, TemporariesOfEarlierDeadWritersAreRemovedOthersKept) {
  TempSite site;
  const std::string path = site.root() + "/qel.ini";
  for (const char* name : {"qel.ini.4242.0.tmp", "qel.ini.17.3.tmp"}) {
    ASSERT_TRUE(platform::WriteFileAtomic(site.root() + "/" + name, "dead").ok());
  }
  // Not this writer's pattern, or another file's: kept.
  const std::set<std::string> kept = {"qel.ini.bak.tmp", "qel.ini.1.tmp", "other.ini.5.6.tmp",
                                      "qel.ini.old"};
  for (const std::string& name : kept) {
    ASSERT_TRUE(platform::WriteFileAtomic(site.root() + "/" + name, "keep").ok());
  }
  ASSERT_TRUE(platform::WriteFileAtomic(path, "x").ok());
  std::set<std::string> expected = kept;
  expected.insert("qel.ini");
  EXPECT_EQ(expected, Names(site.root()));
}

// Names each run by its parameter, so a failure shows which temporary path was in use.
INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, AtomicWriteTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? "UnnamedTemporary" : "NamedTemporary";
});

}  // namespace
}  // namespace ostrel::testing
