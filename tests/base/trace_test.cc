#include "base/trace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/debug_output.h"
#include "platform/env.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::ChildProcess;
using testing::TempSite;

class TraceTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetDebugOutputHook(nullptr); }

  std::string TraceFile() const { return site_.root() + "/qelidlog.txt"; }

  // The messages of the trace file; fails the test on any entry that is not
  // one dated line followed by one empty line.
  std::vector<std::string> Entries() const {
    std::string text;
    EXPECT_TRUE(platform::ReadFile(TraceFile(), &text));
    static const std::regex kEntry(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d-->([^\r\n]*)\r\n\r\n)");
    std::vector<std::string> messages;
    size_t consumed = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), kEntry), end; it != end; ++it) {
      EXPECT_EQ(consumed, static_cast<size_t>(it->position())) << "garbage before an entry";
      consumed = it->position() + it->length();
      messages.push_back((*it)[1]);
    }
    EXPECT_EQ(text.size(), consumed) << "an entry that is not whole";
    return messages;
  }

  TempSite site_;
};

TEST_F(TraceTest, OneDatedLineAndOneEmptyLinePerEntry) {
  std::vector<std::string> debugged;
  platform::SetDebugOutputHook([&](std::string_view text) { debugged.emplace_back(text); });
  QelTrace("first %d %s", 1, "\xb2\xe2\xca\xd4");  // GBK bytes pass unchanged
  QelTrace("%s", "");
  QelTrace("third");
  EXPECT_EQ((std::vector<std::string>{"first 1 \xb2\xe2\xca\xd4", "", "third"}), Entries());
  EXPECT_EQ((std::vector<std::string>{"first 1 \xb2\xe2\xca\xd4", "", "third"}), debugged);
}

// Once the library's unloading closed the trace, an entry made after it (a
// late unload routine) must not open the file again: that handle would be
// left in memory nobody reaches once the library is gone.
TEST_F(TraceTest, AfterTheUnloadClosedItEntriesReachOnlyTheDebuggerOutput) {
  std::vector<std::string> debugged;
  platform::SetDebugOutputHook([&](std::string_view text) { debugged.emplace_back(text); });
  QelTrace("before");
  CloseTraceFile();
  QelTrace("after");
  EXPECT_EQ(std::vector<std::string>{"before"}, Entries());
  EXPECT_EQ((std::vector<std::string>{"before", "after"}), debugged);
}

TEST_F(TraceTest, LongMessagesAreCut) {
  std::string debugged;
  platform::SetDebugOutputHook([&](std::string_view text) { debugged = text; });
  QelTrace("%s", std::string(20000, 'm').c_str());
  EXPECT_EQ(std::string(10239, 'm'), debugged);
  EXPECT_EQ(std::vector<std::string>{std::string(10239, 'm')}, Entries());
}

TEST_F(TraceTest, UnwritableFileStillReachesTheDebuggerOutput) {
  ASSERT_TRUE(platform::CreateDirectory(TraceFile()));
  std::string debugged;
  platform::SetDebugOutputHook([&](std::string_view text) { debugged = text; });
  QelTrace("lost %d", 7);
  EXPECT_EQ("lost 7", debugged);
  EXPECT_TRUE(platform::IsDirectory(TraceFile()));
}

// A fifo nobody reads would hold a writer's open forever; the child shows
// whether the trace came back.
TEST_F(TraceTest, AFifoInTheFilesPlaceNeitherBlocksNorTakesTheEntry) {
  ASSERT_EQ(0, mkfifo(TraceFile().c_str(), 0666));
  ChildProcess child([] {
    std::string debugged;
    platform::SetDebugOutputHook([&](std::string_view text) { debugged = text; });
    QelTrace("lost %d", 8);
    return debugged == "lost 8" ? 0 : 1;
  });
  EXPECT_EQ(0, child.Wait(5000));
}

// The file stays open between entries; each entry still lands in the file
// that the path names at that moment.
TEST_F(TraceTest, AFileRemovedRenamedOrTruncatedTakesTheNextEntry) {
  platform::SetDebugOutputHook([](std::string_view) {});
  QelTrace("first");
  ASSERT_TRUE(platform::RemoveFile(TraceFile()));
  QelTrace("after removal");
  EXPECT_EQ(std::vector<std::string>{"after removal"}, Entries());

  const std::string rotated = TraceFile() + ".1";
  ASSERT_EQ(0, std::rename(TraceFile().c_str(), rotated.c_str()));
  QelTrace("after rotation");
  EXPECT_EQ(std::vector<std::string>{"after rotation"}, Entries());
  std::string old_entries;
  ASSERT_TRUE(platform::ReadFile(rotated, &old_entries));
  EXPECT_EQ(std::string::npos, old_entries.find("after rotation"));

  ASSERT_EQ(0, truncate(TraceFile().c_str(), 0));
  QelTrace("after truncation");
  EXPECT_EQ(std::vector<std::string>{"after truncation"}, Entries());
}

TEST_F(TraceTest, EntriesFollowTheSystemRoot) {
  platform::SetDebugOutputHook([](std::string_view) {});
  QelTrace("one");
  {
    TempSite other;  // points the system root at its own
    QelTrace("two");
    std::string text;
    ASSERT_TRUE(platform::ReadFile(other.root() + "/qelidlog.txt", &text));
    EXPECT_NE(std::string::npos, text.find("-->two\r\n\r\n"));
    EXPECT_EQ(std::string::npos, text.find("one"));
  }
  // Back to the first root, whose file takes the entries again.
  ASSERT_EQ(0, setenv("OSTREL_ROOT", site_.root().c_str(), 1));
  ASSERT_EQ(0, setenv("OSTREL_HOST_DIR", site_.host_dir().c_str(), 1));
  QelTrace("three");
  EXPECT_EQ((std::vector<std::string>{"one", "three"}), Entries());
}

// Each writer traces lines of its own recognisable content; every line must
// come back whole, once.
std::string Message(int writer, int entry) {
  return "writer " + std::to_string(writer) + " entry " + std::to_string(entry) + " " +
         std::string(200 + entry % 50, static_cast<char>('a' + writer % 26));
}

void ExpectEveryMessageOnce(const std::vector<std::string>& entries, int writers, int each) {
  std::multiset<std::string> seen(entries.begin(), entries.end());
  ASSERT_EQ(static_cast<size_t>(writers * each), entries.size());
  for (int w = 0; w < writers; ++w) {
    for (int e = 0; e < each; ++e) ASSERT_EQ(1u, seen.count(Message(w, e))) << w << " " << e;
  }
}

TEST_F(TraceTest, ThreadsTracingAtOnceNeverMixTheirLines) {
  platform::SetDebugOutputHook([](std::string_view) {});
  constexpr int kThreads = 8, kEach = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int e = 0; e < kEach; ++e) QelTrace("%s", Message(t, e).c_str());
    });
  }
  for (auto& t : threads) t.join();
  ExpectEveryMessageOnce(Entries(), kThreads, kEach);
}

// Children forked after the parent traced share its open trace file; else
// each opens its own.
TEST_F(TraceTest, ProcessesTracingAtOnceNeverMixTheirLines) {
  platform::SetDebugOutputHook([](std::string_view) {});
  constexpr int kProcesses = 4, kEach = 100;
  for (bool parent_first : {false, true}) {
    SCOPED_TRACE(parent_first ? "forked after the parent traced" : "each opens its own");
    platform::RemoveFile(TraceFile());
    // The parent's entry counts as writer kProcesses.
    if (parent_first) QelTrace("%s", Message(kProcesses, 0).c_str());
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int p = 0; p < kProcesses; ++p) {
      children.push_back(std::make_unique<ChildProcess>([p] {
        for (int e = 0; e < kEach; ++e) QelTrace("%s", Message(p, e).c_str());
        return 0;
      }));
    }
    for (auto& child : children) EXPECT_EQ(0, child->Wait());
    std::vector<std::string> entries = Entries();
    if (parent_first) {
      ASSERT_FALSE(entries.empty());
      EXPECT_EQ(Message(kProcesses, 0), entries.front());
      entries.erase(entries.begin());
    }
    ExpectEveryMessageOnce(entries, kProcesses, kEach);
  }
}

}  // namespace
}  // namespace ostrel
