// The older build on a site, as hosts run it: qelkavenor loading
// libostrel-legacy.so, against centre-sim; and the two builds meeting on
// disk, the full build reading what the older one left.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "centre/ipport_config.h"
#include "crypto/rc4.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "testing/centre_sim.h"
#include "testing/child_process.h"
#include "testing/program_run.h"
#include "upload/older_upload.h"
#include "upload_site.h"
#include "versioncfg/older_version_config.h"
#include "versioncfg/version_file.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::ChildProcess;
using testing::CountLog;
using testing::ReceivedLines;
using testing::UploadSite;

// An older frame is a zero prefix of two bytes followed by the record.
constexpr size_t kOlderFrameSize = kIdLogRecordSize + 2;

// The host program is run with the given library. Its exit status and output are collected.
testing::ProgramRun Host(const char* library, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {QELKAVENOR_PATH, "--library", library};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProgram(argv);
}

testing::ProgramRun Older(const std::vector<std::string>& args) {
  return Host(OSTREL_LEGACY_LIBRARY_PATH, args);
}

testing::ProgramRun Full(const std::vector<std::string>& args) {
  return Host(OSTREL_LIBRARY_PATH, args);
}

// ReadFile's result is not checked here. Callers judge what came back by its size.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  platform::ReadFile(path, &bytes);
  return bytes;
}

// When bytes are shorter than a header, an all-zero header is returned. The same happens for a
// missing log.
ID_HEAD_LOG HeaderOf(const std::string& bytes) {
  ID_HEAD_LOG head{};
  if (bytes.size() >= sizeof head) std::memcpy(&head, bytes.data(), sizeof head);
  return head;
}

// Logs card UploadSite::CardNumber(n) on through the older library.
void OlderLogOn(int n) {
  const testing::ProgramRun run =
      Older({"logon", UploadSite::CardNumber(n), "192.168.0." + std::to_string(n % 250 + 1)});
  ASSERT_EQ(run.status, 0) << run.output;
}

// How often centre-sim received each card in a record line.
std::map<std::string, int> CardsReceived(CentreSim* sim) {
  std::map<std::string, int> cards;
  for (const auto& line : ReceivedLines(sim->Lines())) ++cards[line.card];
  return cards;
}

class OlderBuildTest : public ::testing::Test {
 protected:
  // Both builds read the centre's host and port from this configuration, so it makes them connect
  // to the sim.
  void PointAt(uint16_t port) {
    CIpPortConfig config;
    config.mutable_record()->centre_port = port;
    ASSERT_EQ(config.SetCenterHost("127.0.0.1"), 1);
  }
  std::string VersionFile() const { return site_.temp().host_dir() + "/qelversion.cfg"; }

  UploadSite site_;
};

TEST_F(OlderBuildTest, EventsGoToAVersion20PlainDailyLogWithoutAuditPointer) {
  for (int n = 1; n <= 3; ++n) OlderLogOn(n);
  const std::string bytes = ReadBytes(UploadSite::DailyLog());
  // The daily log holds exactly one header and three frames.
  ASSERT_EQ(bytes.size(), kIdLogHeaderSize + 3 * kOlderFrameSize);
  const ID_HEAD_LOG head = HeaderOf(bytes);
  EXPECT_EQ(std::memcmp(head.signature, "m3kqv7Hweld52pan", 16), 0);
  EXPECT_EQ(+head.version, kIdLogVersionPlain);
  // The upload pointer at the header's end means nothing has been uploaded yet.
  EXPECT_EQ(+head.upload_pointer, kIdLogHeaderSize);
  EXPECT_EQ(+head.audit_pointer, 0u);
  for (int n = 1; n <= 3; ++n) {
    const size_t frame = kIdLogHeaderSize + (n - 1) * kOlderFrameSize;
    // The older frame's two prefix bytes are both zero.
    EXPECT_EQ(bytes[frame], 0);
    EXPECT_EQ(bytes[frame + 1], 0);
    ID_LOG_RECORD record;
    std::memcpy(&record, bytes.data() + frame + 2, sizeof record);
    EXPECT_STREQ(record.card_number, UploadSite::CardNumber(n).c_str());
    EXPECT_EQ(+record.event_kind, 1);
  }
  // No other log of the full build's is made.
  EXPECT_FALSE(platform::PathExists(UploadSite::DailyLog() + ".bad"));
}

TEST_F(OlderBuildTest, StartUpWritesItsConfigurationAndTheAuditAddressValues) {
  // machineinfo writes the older version file with its defaults, sealed, and the BroadBand
  // registry values.
  ASSERT_EQ(Older({"machineinfo", "20", "15", "12"}).status, 0);
  const std::string sealed = ReadBytes(VersionFile());
  ASSERT_EQ(sealed.size(), kOlderVersionFileSize);
  VersionConfigRecord record;
  ASSERT_TRUE(ReadOlderVersionFile(VersionFile(), &record));
  EXPECT_EQ(+record.version_number, kOlderVersionNumber);
  EXPECT_EQ(+record.initialised, 1u);
  EXPECT_EQ(+record.check_names, 1u);
  EXPECT_EQ(+record.check_documents, 1u);
  EXPECT_EQ(+record.centre_failure_limit, 30u);
  EXPECT_EQ(+record.machine_report_interval, 900u);
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  std::string server, port;
  EXPECT_TRUE(key.GetString("BroadBandServer", &server));
  EXPECT_EQ(server, "");
  EXPECT_TRUE(key.GetString("BroadBandPort", &port));
  EXPECT_EQ(port, "8998");

  // Values already there are kept.
  ASSERT_TRUE(key.SetString("BroadBandServer", "192.168.0.7"));
  ASSERT_EQ(Older({"machineinfo", "20", "15", "12"}).status, 0);
  EXPECT_TRUE(key.GetString("BroadBandServer", &server));
  EXPECT_EQ(server, "192.168.0.7");
}

TEST_F(OlderBuildTest, AConfigurationThatIsNotInitialisedRefusesEveryExport) {
  VersionConfigRecord record;
  SetOlderVersionDefaults(&record);
  // With initialised 0, verify fails without contacting the centre, and logon writes no daily log.
  record.initialised = 0;
  ASSERT_TRUE(WriteOlderVersionFile(VersionFile(), record).ok());
  CentreSim sim;
  PointAt(sim.port());
  const testing::ProgramRun verify = Older({"verify", "x"});
  EXPECT_NE(verify.status, 0) << verify.output;
  EXPECT_EQ(CountLog(sim.Lines(), "check"), 0);
  ASSERT_EQ(Older({"logon", "12345", "192.168.0.9"}).status, 0);
  EXPECT_FALSE(platform::PathExists(UploadSite::DailyLog()));
}

TEST_F(OlderBuildTest, ADamagedOrWrongSizedConfigurationIsReplacedByTheDefaults) {
  VersionConfigRecord record;
  SetOlderVersionDefaults(&record);
  // 120 differs from the default 900, so the read-back shows which record is in the file.
  record.machine_report_interval = 120;
  ASSERT_TRUE(WriteOlderVersionFile(VersionFile(), record).ok());
  VersionConfigRecord read;
  ASSERT_TRUE(ReadOlderVersionFile(VersionFile(), &read));
  EXPECT_EQ(+read.machine_report_interval, 120u);

  std::string sealed = ReadBytes(VersionFile());
  // Flipping one bit at byte 40 is enough for the sealed file to be refused.
  sealed[40] ^= 0x01;
  ASSERT_TRUE(platform::WriteFileAtomic(VersionFile(), sealed).ok());
  EXPECT_FALSE(ReadOlderVersionFile(VersionFile(), &read));
  // Start-up finds the file damaged and writes the defaults again.
  ASSERT_EQ(Older({"machineinfo", "1", "1", "1"}).status, 0);
  ASSERT_TRUE(ReadOlderVersionFile(VersionFile(), &read));
  EXPECT_EQ(+read.machine_report_interval, 900u);

  // The full build's 2540-byte file is not the older build's.
  VersionConfigRecord full;
  SetVersionDefaults(&full);
  // A full-build file, valid in its own format, is still refused by the older reader.
  ASSERT_TRUE(WriteVersionFile(VersionFile(), &full).ok());
  EXPECT_FALSE(ReadOlderVersionFile(VersionFile(), &read));
}

TEST_F(OlderBuildTest, AnUploadSendsOlderRequestsAndShortLines) {
  CentreSim sim;
  PointAt(sim.port());
  for (int n = 1; n <= 3; ++n) OlderLogOn(n);
  const testing::ProgramRun up = Older({"upload"});
  EXPECT_EQ(up.status, 0) << up.output;
  EXPECT_NE(up.output.find("QelUp returned 1"), std::string::npos) << up.output;
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  const auto log = sim.Lines();
  // The older build's version byte is 0e, in the handshake as in each line.
  EXPECT_EQ(CountLog(log, "handshake head=58 0e 04 58"), 1);
  const auto lines = ReceivedLines(log);
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].card, UploadSite::CardNumber(static_cast<int>(i) + 1));
    // Older lines carry 14 fields, against the full build's 20.
    EXPECT_EQ(lines[i].fields, 14);
    EXPECT_NE(lines[i].log_line.find("head=58 0e 05 58"), std::string::npos) << lines[i].log_line;
  }
  EXPECT_EQ(CountLog(log, "upend head=58 58 05 58"), 1);
  EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize + 3 * kOlderFrameSize);
  // The older build keeps no status log.
  EXPECT_TRUE(site_.StatusLog().empty());
}

TEST_F(OlderBuildTest, ARefusedRecordStaysFirstInLineForTheNextRun) {
  // The answers are: card 1 accepted, card 2 refused, then ok.
  CentreSim sim({"--answer", "uplog=ok,error,ok"});
  PointAt(sim.port());
  for (int n = 1; n <= 3; ++n) OlderLogOn(n);
  EXPECT_EQ(Older({"upload"}).status, 1);
  // The pointer stops after the first frame, so card 2 leads the next run.
  EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize + kOlderFrameSize);
  EXPECT_EQ(Older({"upload"}).status, 0);
  ASSERT_TRUE(sim.WaitFor("] closed", 2));
  const auto lines = ReceivedLines(sim.Lines());
  ASSERT_EQ(lines.size(), 4u);
  // The lines received are cards 1, 2, 2 and 3.
  EXPECT_EQ(lines[1].card, UploadSite::CardNumber(2));
  EXPECT_EQ(lines[2].card, UploadSite::CardNumber(2));
  EXPECT_EQ(lines[3].card, UploadSite::CardNumber(3));
}

TEST_F(OlderBuildTest, HostileRepliesLeaveTheRecordUnreadForTheNextRun) {
  for (int n = 1; n <= 3; ++n) OlderLogOn(n);
  for (const char* answer : {"close", "oversize", "partial:100:10", "empty", "text:busy"}) {
    SCOPED_TRACE(answer);
    // Each hostile answer is given to the first record only, and "ok" follows it.
    CentreSim sim({"--answer", std::string("uplog=") + answer, "--answer", "uplog=ok"});
    PointAt(sim.port());
    const testing::ProgramRun up = Older({"upload"});
    ASSERT_TRUE(sim.WaitFor("] closed", 1));
    if (std::string(answer) == "text:busy") {
      // An answer that is neither: the same line again on the connection.
      EXPECT_EQ(up.status, 0) << up.output;
      EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 4u);
      EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize + 3 * kOlderFrameSize);
    } else {
      EXPECT_EQ(up.status, 1) << up.output;
      // Every other answer ends the run with status 1 and leaves the pointer at the first record.
      EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize);
    }
    // Back to the start for the next answer.
    std::string bytes = ReadBytes(UploadSite::DailyLog());
    ID_HEAD_LOG head = HeaderOf(bytes);
    // The pointer is reset so the next answer again meets card 1.
    head.upload_pointer = kIdLogHeaderSize;
    std::memcpy(bytes.data(), &head, sizeof head);
    ASSERT_TRUE(platform::WriteFileAtomic(UploadSite::DailyLog(), bytes).ok());
  }
}

TEST_F(OlderBuildTest, ADamagedFrameIsSetAsideAndTheRecordsBehindItGoOut) {
  CentreSim sim;
  PointAt(sim.port());
  for (int n = 1; n <= 3; ++n) OlderLogOn(n);
  std::string bytes = ReadBytes(UploadSite::DailyLog());
  // With the second frame's prefix made non-zero, that frame no longer reads as a record.
  bytes[kIdLogHeaderSize + kOlderFrameSize] = 0x01;  // the second frame's zero prefix
  ASSERT_TRUE(platform::WriteFileAtomic(UploadSite::DailyLog(), bytes).ok());
  const testing::ProgramRun up = Older({"upload"});
  EXPECT_EQ(up.status, 0) << up.output;
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  const auto lines = ReceivedLines(sim.Lines());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].card, UploadSite::CardNumber(1));
  EXPECT_EQ(lines[1].card, UploadSite::CardNumber(3));
  // Exactly the damaged frame is moved to .bad, and the pointer still passes all three frames.
  EXPECT_EQ(ReadBytes(UploadSite::DailyLog() + ".bad").size(), kOlderFrameSize);
  EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize + 3 * kOlderFrameSize);
}

// The older trigger does not look at the log: every period it runs an
// upload, records or none.
TEST_F(OlderBuildTest, TheTriggerUploadsEveryPeriodWithoutLookingAtTheLog) {
  CentreSim sim;
  PointAt(sim.port());
  StopSignal stop;
  // The trigger runs every 100 ms until stop is raised.
  std::thread trigger([&] { RunOlderUploadTriggerEvery(stop, 100); });
  // A handshake arrives within 2 s although the log holds no record yet.
  EXPECT_TRUE(sim.WaitFor("handshake head=58 0e 04 58", 2));
  OlderLogOn(1);
  EXPECT_TRUE(sim.WaitFor("uplog", 1));
  stop.Raise();
  trigger.join();
  // The one record sent moves the pointer past its frame.
  EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize + kOlderFrameSize);
}

// What both builds do alike, with each build's request version.
TEST_F(OlderBuildTest, BothBuildsVerifyTheBarIdWithTheirOwnVersionByte) {
  struct Case {
    const char* library;
    const char* head;
  };
  for (const Case& c : {Case{OSTREL_LIBRARY_PATH, "check head=58 1e 02 58"},
                        Case{OSTREL_LEGACY_LIBRARY_PATH, "check head=58 0e 02 58"}}) {
    SCOPED_TRACE(c.library);
    // The first verify is answered ok and the second error. Both requests are counted in the log.
    CentreSim sim({"--answer", "check=ok,error"});
    PointAt(sim.port());
    const testing::ProgramRun ok = Host(c.library, {"verify", "3201020001"});
    EXPECT_EQ(ok.status, 0) << ok.output;
    const testing::ProgramRun refused = Host(c.library, {"verify", "x"});
    EXPECT_NE(refused.status, 0) << refused.output;
    ASSERT_TRUE(sim.WaitFor("] closed", 2));
    EXPECT_EQ(CountLog(sim.Lines(), c.head), 2);
  }
}

TEST_F(OlderBuildTest, BothBuildsStoreTheMachineCounts) {
  for (const char* library : {OSTREL_LIBRARY_PATH, OSTREL_LEGACY_LIBRARY_PATH}) {
    SCOPED_TRACE(library);
    const testing::ProgramRun run = Host(library, {"machineinfo", "31", "17", "9"});
    EXPECT_EQ(run.status, 0) << run.output;
    platform::RegistryKey key;
    ASSERT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
    uint32_t machines = 0;
    std::string text;
    // The count may be stored as a DWORD or as a string, so either form is accepted.
    EXPECT_TRUE(key.GetDword("nMachines", &machines) || key.GetString("nMachines", &text));
    EXPECT_TRUE(machines == 31 || text == "31");
    // The value is reset so the next library cannot pass on the previous one's 31.
    ASSERT_TRUE(key.SetDword("nMachines", 0));
  }
}

// Two older hosts on one site upload the same log while events still come:
// every record reaches the centre, and none twice.
TEST_F(OlderBuildTest, TwoOlderHostsOnOneSiteNeitherLoseNorResendRecords) {
  CentreSim sim;
  PointAt(sim.port());
  for (int n = 1; n <= 20; ++n) OlderLogOn(n);
  std::vector<std::unique_ptr<ChildProcess>> hosts;
  auto older_argv = [](std::vector<std::string> args) {
    std::vector<std::string> argv = {QELKAVENOR_PATH, "--library", OSTREL_LEGACY_LIBRARY_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  };
  // Three uploaders start, events 21 to 30 are logged while they run, and three more uploaders
  // start.
  for (int i = 0; i < 3; ++i)
    hosts.push_back(std::make_unique<ChildProcess>(older_argv({"upload"})));
  for (int n = 21; n <= 30; ++n) OlderLogOn(n);
  for (int i = 0; i < 3; ++i)
    hosts.push_back(std::make_unique<ChildProcess>(older_argv({"upload"})));
  for (auto& host : hosts) host->Wait(60000);
  // A final upload sends whatever the concurrent runs left.
  ASSERT_EQ(Older({"upload"}).status, 0);

  const auto cards = CardsReceived(&sim);
  EXPECT_EQ(cards.size(), 30u);
  // Each of the 30 cards must arrive exactly once.
  for (const auto& [card, times] : cards) EXPECT_EQ(times, 1) << card;
  EXPECT_EQ(UploadSite::UploadPointer(), kIdLogHeaderSize + 30 * kOlderFrameSize);
}

// Start-up tests no host name: any host that loads the older library runs
// its workers, the once-per-system ones in the first such host only.
TEST_F(OlderBuildTest, WorkersStartInEveryHostAndTheSicentRelayUsesTheOlderConfiguration) {
  VersionConfigRecord config;
  SetOlderVersionDefaults(&config);
  // This URL must reach the relay's registry value MemCmd.
  std::strcpy(config.logon_url, "http://older.example/");
  ASSERT_TRUE(WriteOlderVersionFile(VersionFile(), config).ok());
  platform::RegistryKey sicent;
  ASSERT_TRUE(sicent.Create(platform::RegistryHive::kCurrentUser, "SOFTWARE\\Sicent\\wx2003"));

  const std::string host = site_.temp().dir() + "/otherhost";
  // The host copy has another name, which shows that start-up does not depend on the host's name.
  std::filesystem::copy_file(QELKAVENOR_PATH, host);
  auto start = [&] {
    auto child = std::make_unique<ChildProcess>(
        std::vector<std::string>{host, "--library", OSTREL_LEGACY_LIBRARY_PATH});
    std::string line;
    // Each host prints its running line once started, and the test waits for it before starting
    // the next host.
    EXPECT_TRUE(child->ReadLine(&line));
    EXPECT_TRUE(line.starts_with("qelkavenor: running")) << line;
    return child;
  };
  auto first = start();
  auto second = start();
  auto names = [](const ChildProcess& p) {
    std::vector<std::string> n = testing::ThreadNames(p.pid());
    std::sort(n.begin(), n.end());
    return n;
  };
  // The first host runs all three workers, and the second runs only the upload trigger besides its
  // main thread.
  EXPECT_EQ(names(*first), (std::vector<std::string>{"otherhost", "report-poster", "sicent-relay",
                                                     "upload-trigger"}));
  EXPECT_EQ(names(*second), (std::vector<std::string>{"otherhost", "upload-trigger"}));
  std::string url;
  // The test polls for up to 100 × 20 ms, two seconds in all, for the relay to write MemCmd.
  for (int i = 0; i < 100 && !sicent.GetString("MemCmd", &url); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(url, "http://older.example/");
  first->Signal(SIGTERM);
  second->Signal(SIGTERM);
  // Both hosts must exit with status 0 on SIGTERM.
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_EQ(second->Wait(), 0);
}

// The two deliverables meeting on disk: the older build's day of events and
// its configuration, then the full build on the same site.
TEST_F(OlderBuildTest, TheFullBuildUploadsTheOlderLogAndTakesOverItsConfiguration) {
  CentreSim sim;
  PointAt(sim.port());
  for (int n = 1; n <= 12; ++n) OlderLogOn(n);
  // The older build's upload took the first part of the day.
  {
    // This centre is destroyed at the end of the block, before the full build runs.
    CentreSim older_centre;
    PointAt(older_centre.port());
    ASSERT_EQ(Older({"upload"}).status, 0);
    EXPECT_EQ(ReceivedLines(older_centre.Lines()).size(), 12u);
  }
  for (int n = 13; n <= 20; ++n) OlderLogOn(n);
  // PointAt is called again because the block pointed the configuration at the older centre.
  PointAt(sim.port());
  const std::string older_file = ReadBytes(VersionFile());
  ASSERT_EQ(older_file.size(), kOlderVersionFileSize);
  VersionConfigRecord older;
  ASSERT_TRUE(ReadOlderVersionFile(VersionFile(), &older));

  const testing::ProgramRun up = Full({"upload"});
  EXPECT_EQ(up.status, 0) << up.output;
  // Only events 13 to 20 are confirmed, since the older build had already uploaded the first 12.
  EXPECT_NE(up.output.find("confirmed this run: 8"), std::string::npos) << up.output;
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  const auto lines = ReceivedLines(sim.Lines());
  ASSERT_EQ(lines.size(), 8u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].card, UploadSite::CardNumber(static_cast<int>(i) + 13));
    EXPECT_EQ(lines[i].fields, 20);
    // The full build sends its own 20-field lines with version byte 1e.
    EXPECT_NE(lines[i].log_line.find("head=58 1e 05 58"), std::string::npos);
  }
  // The log keeps the older format; the full build's counts read it.
  const std::string log = ReadBytes(UploadSite::DailyLog());
  EXPECT_EQ(+HeaderOf(log).version, kIdLogVersionPlain);
  // The log keeps the older format: 20 older frames and the plain version.
  EXPECT_EQ(log.size(), kIdLogHeaderSize + 20 * kOlderFrameSize);
  EXPECT_NE(Full({"counts"}).output.find("today      records 20  uploaded 20"), std::string::npos);

  // The configuration was read and rewritten in the full build's format,
  // keeping what the older file held.
  VersionConfigRecord now;
  VersionFileFormat format;
  // The version file has been rewritten at the full build's size.
  ASSERT_EQ(ReadBytes(VersionFile()).size(), kVersionRecordSize);
  ASSERT_TRUE(ReadVersionFile(VersionFile(), &now, &format));
  EXPECT_EQ(format, VersionFileFormat::kCurrent);
  // Its leading bytes equal the older record, and the older version number is kept.
  EXPECT_EQ(std::memcmp(&now, &older, kOlderVersionRecordSize), 0);
  EXPECT_EQ(+now.version_number, kOlderVersionNumber);
}

}  // namespace
}  // namespace ostrel
