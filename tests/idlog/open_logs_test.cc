// The handles a process keeps on its logs between calls: a log file changed
// under them on disk, more logs than handles, a forked child, calls after the
// handles are let go.
#include "idlog/open_logs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

namespace fs = std::filesystem;

int OpenDescriptors() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(OpenLogsTest, LogChangedOnDiskBetweenReadsIsReadAfresh) {
  // Each puts a new log holding seqs 100 and 101 under today's name.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
      {"removed, then written anew",
       [](const std::string& name) {
         fs::remove(name);
         Append(name, 2, 100);
       }},
      {"replaced by a rename",
       [](const std::string& name) {
         Append(name + ".new", 2, 100);
         fs::rename(name + ".new", name);
       }},
      {"renamed away, then written anew",
       [](const std::string& name) {
         fs::rename(name, name + ".old");
         Append(name, 2, 100);
       }},
      {"cut and written again in place",
       [](const std::string& name) {
         Append(name + ".new", 2, 100);
         WriteBytes(name, ReadBytes(name + ".new"));
       }},
  };
  for (const auto& [how, change] : changes) {
    TempSite site;
    const std::string name = DailyName(0);
    Append(name, 3, 0);
    CQelKavenorIDLog reader;
    ASSERT_EQ(0, ReadAndAdvance(&reader)) << how;
    ASSERT_EQ(3, reader.GetRecordCount(0)) << how;

    change(name);
    EXPECT_EQ(2, reader.GetRecordCount(0)) << how;
    EXPECT_EQ(0, reader.GetReadCount(0)) << how;
    EXPECT_EQ(100, ReadAndAdvance(&reader)) << how;
    EXPECT_EQ(101, ReadAndAdvance(&reader)) << how;
    EXPECT_EQ(-1, ReadAndAdvance(&reader)) << how;
    EXPECT_EQ(100u + 2 * kFrame, HeaderOf(name).upload_pointer) << how;
  }
}

TEST(OpenLogsTest, AdvanceGoesToTheFileTheRecordCameFrom) {
  TempSite site;
  const std::string name = DailyName(0);
  Append(name, 2, 0);
  CQelKavenorIDLog reader;
  ID_LOG_RECORD record;
  ASSERT_EQ(1, reader.ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0));

  // While the record is on its way, the log is moved aside and a new one
  // started under its name, by this same process.
  fs::rename(name, name + ".old");
  Append(name, 2, 100);
  ASSERT_EQ(1, reader.RefreshLogPointer(sizeof record));
  EXPECT_EQ(100u + kFrame, HeaderOf(name + ".old").upload_pointer);
  EXPECT_EQ(100u, HeaderOf(name).upload_pointer) << "the new log's records are not skipped";
  EXPECT_EQ(100, ReadAndAdvance(&reader));

  // A copy made after the read advances the same file.
  ASSERT_EQ(1, reader.ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0));
  fs::rename(name, name + ".older");
  Append(name, 1, 200);
  CQelKavenorIDLog copy(reader);
  ASSERT_EQ(1, copy.RefreshLogPointer(sizeof record));
  EXPECT_EQ(100u + 2 * kFrame, HeaderOf(name + ".older").upload_pointer);
  EXPECT_EQ(100u, HeaderOf(name).upload_pointer);
}

TEST(OpenLogsTest, MoreLogsThanHandlesKept) {
  TempSite site;
  constexpr int kLogs = 40;
  const int before = OpenDescriptors();
  auto name = [&](int n) { return site.dir() + "/log" + std::to_string(n) + ".log"; };
  for (int round = 0; round < 3; ++round) {
    for (int n = 0; n < kLogs; ++n) Append(name(n), 1, round * 100 + n);
  }
  for (int n = 0; n < kLogs; ++n) {
    const Scan scan = ScanLog(name(n));
    ASSERT_EQ(3u, scan.records.size()) << n;
    for (int round = 0; round < 3; ++round) {
      int writer = 0, seq = 0;
      ASSERT_TRUE(ParseRecord(scan.records[round], &writer, &seq));
      EXPECT_EQ(round * 100 + n, seq);
    }
  }
  EXPECT_LE(OpenDescriptors(), before + 16 + 1) << "handles are bounded";
}

TEST(OpenLogsTest, ForkedChildDoesNotShareItsParentsLock) {
  TempSite site;
  const std::string name = DailyName(0);
  Append(name, 1, 0);  // the parent's handles are made
  const std::shared_ptr<platform::NamedMutex> lock = LogMutex();
  ASSERT_TRUE(lock->Lock());
  // The child appends as soon as it can; holding its parent's handle, it
  // would not wait for the lock its parent's thread holds.
  ChildProcess child([&] {
    const ID_LOG_RECORD record = MakeRecord(0, 1);
    return CQelKavenorIDLog().WriteNewLogEx(name.c_str(), &record, sizeof record) == 1 ? 0 : 1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(0, waitpid(child.pid(), nullptr, WNOHANG)) << "the child did not wait";
  EXPECT_EQ(1u, ScanLog(name).records.size());
  lock->Unlock();
  EXPECT_EQ(0, child.Wait());
  EXPECT_EQ(2u, ScanLog(name).records.size());
}

TEST(OpenLogsTest, CallsAfterTheHandlesAreLetGoStillWorkAndKeepNothing) {
  TempSite site;
  const std::string name = DailyName(0);
  // In a child: the test's own process keeps its handles.
  ChildProcess child([&] {
    Append(name, 2, 0);
    CQelKavenorIDLog reader;
    if (ReadAndAdvance(&reader) != 0) return 1;
    const int kept = OpenDescriptors();
    CloseOpenLogs();  // as when the library is unloaded
    const int closed = OpenDescriptors();
    if (closed >= kept) return 2;
    Append(name, 1, 2);
    if (ReadAndAdvance(&reader) != 1 || ReadAndAdvance(&reader) != 2 ||
        reader.GetRecordCount(0) != 3 || reader.GetReadCount(0) != 3) {
      return 3;
    }
    return OpenDescriptors() == closed ? 0 : 4;
  });
  EXPECT_EQ(0, child.Wait());
}

}  // namespace
}  // namespace ostrel::testing
