// The hardware-audit mode in real registration-client processes: start-up
// settles the server address, the forwarder runs in every client and the
// notice watch once per system, and nothing outlives the library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "centre/ipport_config.h"
#include "idlog/log_counts.h"
#include "idlog/log_names.h"
#include "merrow/merrow.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "platform/socket.h"
#include "testing/child_process.h"
#include "testing/hwaudit_sim.h"
#include "testing/temp_site.h"
#include "versioncfg/version_file.h"

namespace ostrel {
namespace {

using testing::ChildProcess;
using testing::HwAuditSim;

// Runs the real client program as separate processes against one temporary site with
// hardware-audit mode on.
class HwAuditHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Client processes find the library under test through OSTREL_LIBRARY.
    setenv("OSTREL_LIBRARY", OSTREL_LIBRARY_PATH, 1);
    Configure([](VersionConfigRecord*) {});
  }

  // Starts from the defaults with the record marked initialised and audit mode on, lets the caller
  // edit the rest, and rewrites qelversion.cfg. A later call replaces what SetUp wrote.
  template <typename Edit>
  void Configure(Edit edit) {
    VersionConfigRecord record;
    SetVersionDefaults(&record);
    record.initialised = 1;
    record.hardware_audit_mode = 1;
    edit(&record);
    ASSERT_TRUE(WriteVersionFile(site_.host_dir() + "/qelversion.cfg", &record).ok());
  }

  // The setters alone store the address: a CIpPortConfig created later reads back the port.
  void StoreAuditAddress(const char* ip, int port) {
    CIpPortConfig config;
    config.SetAuditIp(ip);
    config.SetAuditPort(port);
  }

  // Each copy gets a directory of its own, numbered by copies_, so that several clients can all be
  // named qelkavenor.
  std::string Copy(const char* program, const std::string& name) {
    const std::string dir = site_.dir() + "/bin" + std::to_string(copies_++);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    std::filesystem::copy_file(program, path);
    chmod(path.c_str(), 0755);
    return path;
  }

  // Returns only after the client has printed its running line, so thread and trace checks see a
  // started host.
  std::unique_ptr<ChildProcess> StartClient() {
    auto host = std::make_unique<ChildProcess>(
        std::vector<std::string>{Copy(OSTREL_QELKAVENOR_PATH, "qelkavenor")});
    std::string line;
    EXPECT_TRUE(host->ReadLine(&line));
    EXPECT_TRUE(line.starts_with("qelkavenor: running")) << line;
    return host;
  }

  static bool HasThread(const ChildProcess& host, const std::string& name) {
    const std::vector<std::string> names = testing::ThreadNames(host.pid());
    return std::find(names.begin(), names.end(), name) != names.end();
  }

  // Counts every occurrence of text in the site's qelidlog.txt. If the file cannot be read, the
  // trace stays empty and the count is 0.
  int TraceLines(const std::string& text) {
    std::string trace;
    platform::ReadFile(site_.root() + "/qelidlog.txt", &trace);
    int n = 0;
    for (size_t at = 0; (at = trace.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  }

  // Today's plain daily log with `count` records, cards "HW00000".. .
  void WriteEvents(int count) {
    char name[512];
    ASSERT_EQ(1,
              CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0));
    CQelKavenorIDLog log;
    for (int i = 0; i < count; ++i) {
      ID_LOG_RECORD record{};
      record.client_ip = platform::kLoopbackAddress;
      record.event_kind = 1;
      std::snprintf(record.card_number, sizeof record.card_number, "HW%05d", i);
      std::strcpy(record.event_time, "2024-05-06 07:08:09");
      ASSERT_EQ(1, log.WriteNewLogEx(name, &record, sizeof record));
    }
  }

  testing::TempSite site_;
  int copies_ = 0;
};

// SetUp stores no audit address, so the client asks for one. The dialog is not shown and counts as
// cancelled.
TEST_F(HwAuditHostTest, ACancelledAddressDialogEndsTheHostWithStatusZero) {
  ChildProcess client({Copy(OSTREL_QELKAVENOR_PATH, "qelkavenor")});
  // Up to 10000 ms for output; the client prints nothing because it ends before it runs.
  EXPECT_EQ("", client.ReadAll(10000)) << "the host ends before it runs";
  EXPECT_EQ(0, client.Wait(5000));
  EXPECT_EQ(1, TraceLines("dialog 8000 not shown"));
}

TEST_F(HwAuditHostTest, ForwarderInEveryClientNoticeWatchInTheFirstAndEventsReachTheServer) {
  HwAuditSim sim;
  StoreAuditAddress("127.0.0.1", sim.port());
  WriteEvents(3);
  auto first = StartClient();
  auto second = StartClient();
  EXPECT_TRUE(HasThread(*first, "hwaudit-forward"));
  EXPECT_TRUE(HasThread(*first, "notice-watch"));
  EXPECT_TRUE(HasThread(*second, "hwaudit-forward"));
  // Only the first client runs the notice watch.
  EXPECT_FALSE(HasThread(*second, "notice-watch"));
  // The first pass runs at start; the two clients' passes take turns.
  for (int i = 0; i < 3; ++i) {
    char card[32];
    std::snprintf(card, sizeof card, "card=\"HW%05d\"", i);
    EXPECT_TRUE(sim.WaitFor(card, 1)) << card;
  }
  // Asks for four event lines with a 500 ms limit and expects only three, so no record was sent
  // twice.
  EXPECT_EQ(3u, sim.WaitForLines("] event ", 4, 500).size()) << "each record once";
  EXPECT_TRUE(sim.WaitFor("] notices ", 1));
  // All three records are marked audited in today's log.
  EXPECT_EQ(3, idlog::AuditedCount(0));
  for (auto* host : {first.get(), second.get()}) host->Signal(SIGTERM);
  EXPECT_EQ(0, first->Wait(3000));
  EXPECT_EQ(0, second->Wait(3000));
  EXPECT_EQ(0, TraceLines("dialog 8000"));
}

TEST_F(HwAuditHostTest, OnlyOneClientAsksAgainForAnAddressThatCannotBeReached) {
  uint16_t dead_port;
  {
    // The simulator is destroyed at the end of this block, so nothing listens on its port any
    // more.
    HwAuditSim gone;
    dead_port = gone.port();
  }
  StoreAuditAddress("127.0.0.1", dead_port);
  auto first = StartClient();
  auto second = StartClient();
  // Both clients fail to reach the server, yet only one shows the dialog.
  EXPECT_EQ(1, TraceLines("dialog 8000 not shown"));
  // The address stays what it was: the dialog was cancelled.
  CIpPortConfig config;
  EXPECT_EQ(dead_port, config.GetAuditPort());
  first->Signal(SIGTERM);
  second->Signal(SIGTERM);
  EXPECT_EQ(0, first->Wait(3000));
  EXPECT_EQ(0, second->Wait(3000));
}

// With the address fixed in the version record, the client needs no stored address and never shows
// the dialog.
TEST_F(HwAuditHostTest, AnAddressFixedByTheBlockNeedsNoDialogAndTheCafeConfigurationIsCopied) {
  HwAuditSim sim;
  Configure([&](VersionConfigRecord* r) {
    r->fixed_audit_address = 1;
    r->audit_port = sim.port();
    r->audit_ip = platform::kLoopbackAddress;
    r->bar_id_from_cafe_config = 1;
  });
  {
    CMerrowFile cafe;
    cafe.Init();
    cafe.SetBarId("4401069999");
    cafe.SetHostIp("10.20.30.40");
  }
  WriteEvents(1);
  auto client = StartClient();
  EXPECT_TRUE(sim.WaitFor("card=\"HW00000\"", 1));
  client->Signal(SIGTERM);
  EXPECT_EQ(0, client->Wait(3000));
  // The bar id and host address set in the cafe file have been copied into the address
  // configuration.
  EXPECT_EQ(0, TraceLines("dialog 8000"));
  CIpPortConfig config;
  char text[64] = {};
  config.GetBarId(text, sizeof text);
  EXPECT_STREQ("4401069999", text);
  config.GetCenterHost(text, sizeof text);
  EXPECT_STREQ("10.20.30.40", text);
  // EXPECT_EQ takes its arguments by reference, and a packed field cannot be bound to one, hence
  // the local copy.
  const int host_from_cafe = config.record().host_from_cafe;  // packed: by value
  EXPECT_EQ(1, host_from_cafe);
}

TEST_F(HwAuditHostTest, UnloadEndsTheForwardersAndTheWatchsWaitsAtOnce) {
  // The simulator closes the connection on each event and never answers the notice query, so no
  // record is ever confirmed.
  HwAuditSim sim({"--answer", "event=close", "--answer", "notices=stall"});
  StoreAuditAddress("127.0.0.1", sim.port());
  WriteEvents(1);
  auto client = StartClient();
  // In the forwarder's 2 s or 10 s wait, the watch in its notice query.
  ASSERT_TRUE(sim.WaitFor("] event ", 2, 5000));
  const auto start = std::chrono::steady_clock::now();
  client->Signal(SIGTERM);
  EXPECT_EQ(0, client->Wait(5000));
  // SIGTERM must end the host in under 2 s, though its waits run 2 s or 10 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // No record was marked, because the server never confirmed one.
  EXPECT_EQ(0, idlog::AuditedCount(0));
}

// Two clients are killed partway through the pass and a third finishes it. Every record must reach
// the server, with at most one extra send per kill.
TEST_F(HwAuditHostTest, AClientKilledMidPassLosesNoRecord) {
  constexpr int kRecords = 300;
  // A pass of a few seconds, so that the kills land inside it.
  HwAuditSim sim({"--reply-delay", "10"});
  StoreAuditAddress("127.0.0.1", sim.port());
  WriteEvents(kRecords);
  int kills = 0;
  for (int round = 0; round < 3 && idlog::AuditedCount(0) < kRecords; ++round) {
    auto client = StartClient();
    if (round < 2) {
      // Somewhere inside the pass.
      sim.WaitFor("] event ", 60 * (round + 1), 10000);
      client->Signal(SIGKILL);
      client->Wait(3000);
      ++kills;
      const int marked = idlog::AuditedCount(0);
      EXPECT_GT(marked, 0);
      // Each kill must leave the count strictly between 0 and kRecords, so it lands inside the
      // pass.
      EXPECT_LT(marked, kRecords) << "killed after the pass";
    } else {
      // Waits up to 20000 ms, in steps of 50 ms, for the last client to mark the remaining
      // records.
      for (int waited = 0; waited < 20000 && idlog::AuditedCount(0) < kRecords; waited += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      client->Signal(SIGTERM);
      EXPECT_EQ(0, client->Wait(3000));
    }
  }
  EXPECT_EQ(kRecords, idlog::AuditedCount(0));
  std::set<std::string> seen;
  const std::vector<std::string> events = sim.WaitForLines("] event ", 1, 100);
  for (const std::string& line : events) {
    const size_t at = line.find("card=\"HW");
    ASSERT_NE(std::string::npos, at) << line;
    // at + 6 skips the `card="` prefix, and 7 characters take a whole card such as HW00123.
    seen.insert(line.substr(at + 6, 7));
  }
  EXPECT_EQ(static_cast<size_t>(kRecords), seen.size()) << "every record reached the server";
  // A client killed between the server's "OK" and its mark sends that one
  // record again, no more.
  EXPECT_LE(events.size(), static_cast<size_t>(kRecords + kills));
}

// The host loads and unloads the library ten times and prints "ok" at the end; a status of 0 means
// no loop left it stuck.
TEST_F(HwAuditHostTest, LoadingAndUnloadingInALoopLeavesNoThread) {
  HwAuditSim sim({"--answer", "notices=stall"});
  StoreAuditAddress("127.0.0.1", sim.port());
  // The load host is copied under the client's name as well.
  ChildProcess host({Copy(OSTREL_LOAD_HOST_PATH, "qelkavenor"), OSTREL_LIBRARY_PATH, "loop", "10"});
  const std::string out = host.ReadAll();
  EXPECT_NE(std::string::npos, out.find("ok\n")) << out;
  EXPECT_EQ(0, host.Wait());
}

}  // namespace
}  // namespace ostrel
