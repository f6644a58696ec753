// QelUp against centre-sim, a real centre process on loopback, with real
// daily logs: what travels, what is marked read, what the next run sends.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "ostrel/ostrel.h"
#include "platform/socket.h"
#include "testing/centre_sim.h"
#include "upload/upload_run.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::CountLog;
using testing::ReceivedLines;
using testing::UploadSite;

// The step the upload pointer makes per record: after three records it stands at 100 + 3 * 377 =
// 1231, and the damage test writes 50 bytes into the second step.
constexpr uint32_t kFrame = 377;

int Up(uint16_t port) {
  char host[] = "127.0.0.1";
  return QelUp(host, port);
}

// centre-sim's log once `connections` connections have ended, so that every
// packet they carried is in it.
std::vector<std::string> LogAfter(CentreSim& sim, int connections) {
  // Connections are counted over the whole life of sim, so a second run on the same sim waits for
  // 2.
  EXPECT_TRUE(sim.WaitFor("] closed", connections))
      << "centre-sim saw fewer than " << connections << " connections end";
  return sim.Lines();
}

// Connection 0 takes every line; any other value keeps only the lines from that numbered
// connection.
std::vector<std::string> Cards(const std::vector<testing::ReceivedLine>& lines,
                               int connection = 0) {
  std::vector<std::string> cards;
  for (const auto& l : lines) {
    if (connection == 0 || l.connection == connection) cards.push_back(l.card);
  }
  return cards;
}

// Both ends are included: CardRange(2, 3) gives two cards.
std::vector<std::string> CardRange(int first, int last) {
  std::vector<std::string> cards;
  for (int n = first; n <= last; ++n) cards.push_back(UploadSite::CardNumber(n));
  return cards;
}

// A loopback port on which nothing listens.
uint16_t ClosedPort() {
  // Port 0 lets the system pick a free port; closing the socket leaves that port with nothing
  // listening, so connecting to it fails.
  platform::SocketHandle s = platform::ListenTcp(platform::kLoopbackAddress, 0, 1);
  uint16_t port = platform::LocalPort(s);
  platform::CloseSocket(s);
  return port;
}

// Each test gets its own UploadSite, so logs, configuration and status log start fresh.
class UploadTest : public ::testing::Test {
 protected:
  UploadSite site_;
};

TEST_F(UploadTest, WithNothingUnreadARunIsTheHandshakeAndTheEndMarker) {
  CentreSim sim;
  // No daily log at all, then an empty file, then one whose header is cut.
  EXPECT_EQ(Up(sim.port()), 1);
  const std::string log_file = UploadSite::DailyLog();
  std::ofstream(log_file, std::ios::binary).flush();
  EXPECT_EQ(Up(sim.port()), 1);
  // 60 bytes, short of the 100 bytes that come before the first record.
  std::ofstream(log_file, std::ios::binary) << std::string(60, '\x07');
  EXPECT_EQ(Up(sim.port()), 1);
  const auto log = LogAfter(sim, 3);
  // The handshake carries the ten-character bar ID, hence length=10.
  EXPECT_EQ(CountLog(log, std::string("handshake head=58 1e 04 58 length=10 bar-id=\"") +
                              testing::kBarId + "\""),
            3);
  EXPECT_EQ(CountLog(log, "upend head=58 58 05 58 length=0"), 3);
  EXPECT_TRUE(ReceivedLines(log).empty());
  EXPECT_EQ(std::filesystem::file_size(log_file), 60u);  // a damaged log is left as it is
  // Each of the three runs counts as a success and adds one "1".
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"1", "1", "1"}));
}

TEST_F(UploadTest, ConfirmedRecordsAreMarkedReadOneByOneInOrder) {
  UploadSite::AppendRecords(1, 3);
  CentreSim sim;
  EXPECT_EQ(Up(sim.port()), 1);
  const auto log = LogAfter(sim, 1);
  const auto lines = ReceivedLines(log);
  EXPECT_EQ(Cards(lines), CardRange(1, 3));
  for (const auto& l : lines) EXPECT_EQ(l.fields, 20) << l.log_line;
  // 100 + 3 * 377 = 1231: the pointer stands past all three records.
  EXPECT_EQ(UploadSite::UploadPointer(), 100 + 3 * kFrame);
  EXPECT_EQ(UploadSite::ReadCount(), 3);
  // The end marker follows the last record and is acknowledged.
  ASSERT_EQ(CountLog(log, "upend"), 1);
  EXPECT_GT(CountLog(log, "reply command=88 length=0"), 0);

  // Nothing left: the next run sends no record.
  EXPECT_EQ(Up(sim.port()), 1);
  // The count covers both connections of this sim, so a total still at 3 means the second run sent
  // none.
  EXPECT_EQ(ReceivedLines(LogAfter(sim, 2)).size(), 3u);
}

TEST_F(UploadTest, ConfirmationIsReadWithoutRegardToLetterCase) {
  UploadSite::AppendRecords(1, 2);
  // The confirmation text here is in upper case, unlike "up successfully" in the long answer
  // further down.
  CentreSim sim({"--answer", "uplog=text:ok:UP SUCCESSFULLY, thank you"});
  EXPECT_EQ(Up(sim.port()), 1);
  EXPECT_EQ(Cards(ReceivedLines(LogAfter(sim, 1))), CardRange(1, 2));
  EXPECT_EQ(UploadSite::ReadCount(), 2);
}

TEST_F(UploadTest, AnyOtherAnswerSendsTheSameLineAgainOnTheSameConnection) {
  UploadSite::AppendRecords(1, 2);
  // Answers that begin "OK" and go on with other text than the confirmation.
  CentreSim sim({"--answer", "uplog=oversize:20,oversize:2,oversize:100,ok"});
  EXPECT_EQ(Up(sim.port()), 1);
  const auto lines = ReceivedLines(LogAfter(sim, 1));
  for (const auto& l : lines) EXPECT_EQ(l.connection, lines[0].connection);
  // Card 1 travels once per answer up to and including "ok": three unconfirming answers, then the
  // confirmed send.
  const std::vector<std::string> first(4, UploadSite::CardNumber(1));
  std::vector<std::string> expected = first;
  expected.push_back(UploadSite::CardNumber(2));
  EXPECT_EQ(Cards(lines), expected);
  // The resent line is the same line.
  const auto body = [](const std::string& l) { return l.substr(l.find("uplog")); };
  // lines[0] and lines[3] are the first and the last send of card 1.
  EXPECT_EQ(body(lines[0].log_line), body(lines[3].log_line));
  EXPECT_EQ(UploadSite::ReadCount(), 2);
}

TEST_F(UploadTest, ACentreThatNeverConfirmsNorRefusesEndsTheRun) {
  UploadSite::AppendRecords(1, 2);
  CentreSim sim({"--answer", "uplog=text:busy"});
  EXPECT_EQ(Up(sim.port()), 0);
  const auto log = LogAfter(sim, 1);
  // ReceivedLines counts every send, so the record went out 101 times before the run gave up and
  // returned 0.
  EXPECT_EQ(ReceivedLines(log).size(), 101u);  // the line and 100 more tries
  EXPECT_EQ(CountLog(log, "upend"), 0);
  EXPECT_EQ(UploadSite::ReadCount(), 0);
}

// Each fault ends the first run early; the next run starts with the first
// record the centre has not confirmed and sends no confirmed one again.
TEST_F(UploadTest, AfterEachFaultTheNextRunStartsWithTheFirstUnconfirmedRecord) {
  struct Case {
    const char* name;
    const char* answers;
    int confirmed;    // records confirmed in the first run
    bool end_marker;  // whether the first run ended with the end marker
  } cases[] = {
      {"refused", "uplog=ok,error,ok", 1, true},
      {"refused at once", "uplog=error,ok", 0, true},
      {"closed mid-run", "uplog=ok,ok,close,ok", 2, false},
      {"answer cut short", "uplog=ok,partial:18:5,ok", 1, false},
      {"empty answer", "uplog=ok,empty,ok", 1, false},
      {"answer too long for the buffer", "uplog=ok,oversize:5001,ok", 1, false},
  };
  // base moves by 3 per case so each case appends new cards; before includes the records that
  // earlier cases marked read.
  int base = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UploadSite::AppendRecords(base, 3);
    const int before = UploadSite::ReadCount();
    CentreSim sim({"--answer", c.answers});
    EXPECT_EQ(Up(sim.port()), 0);
    auto log = LogAfter(sim, 1);
    EXPECT_EQ(UploadSite::ReadCount(), before + c.confirmed);
    EXPECT_EQ(CountLog(log, "upend"), c.end_marker ? 1 : 0);
    // CardRange is inclusive, so the first run sent the confirmed records plus the one whose
    // answer failed; "refused" with base 1 sends cards 1 and 2 and marks only card 1 read.
    std::vector<std::string> first_run = CardRange(base, base + c.confirmed);
    EXPECT_EQ(Cards(ReceivedLines(log), 1), first_run);

    EXPECT_EQ(Up(sim.port()), 1);
    log = LogAfter(sim, 2);
    // The second run, connection 2 of the same sim, resumes at the first unconfirmed card and ends
    // with the third.
    EXPECT_EQ(Cards(ReceivedLines(log), 2), CardRange(base + c.confirmed, base + 2));
    EXPECT_EQ(UploadSite::ReadCount(), before + 3);
    base += 3;
  }
}

TEST_F(UploadTest, AnAnswerThatFillsThePacketBufferIsStillAnAnswer) {
  UploadSite::AppendRecords(1, 1);
  // The 18 characters of "OK:up successfully" plus 4982 'x' make exactly 5000 bytes; the case
  // named as too long for the buffer uses 5001.
  const std::string long_ok = "OK:up successfully" + std::string(5000 - 18, 'x');
  CentreSim sim({"--answer", "uplog=text:" + long_ok});
  EXPECT_EQ(Up(sim.port()), 1);
  const auto log = LogAfter(sim, 1);
  EXPECT_EQ(CountLog(log, "reply command=5 length=5000"), 1);
  EXPECT_EQ(UploadSite::ReadCount(), 1);
}

// A centre that never answers the handshake, and one that stops answering
// in the middle of a run: each run ends after the time-out, and nothing
// unconfirmed is marked read.
TEST_F(UploadTest, SilentCentresTimeOutAndLoseNothing) {
  // RunUpload is called directly so the runs can be given these shortened time-outs and their
  // results inspected.
  constexpr CentreTimeouts kShort{2000, 300};
  UploadSite::AppendRecords(1, 3);
  CentreSim silent_handshake({"--answer", "handshake=stall"});
  CentreSim stalls({"--answer", "uplog=ok,stall"});
  EXPECT_FALSE(RunUpload("127.0.0.1", silent_handshake.port(), {}, kShort).handshake);
  const UploadRunResult run = RunUpload("127.0.0.1", stalls.port(), {}, kShort);
  // Card 1 was confirmed and card 2 sent before centre-sim stalled, so only one record counts as
  // read.
  EXPECT_EQ(run.progress.end, UploadEnd::kConnectionLost);
  EXPECT_EQ(run.result(), 0);
  EXPECT_TRUE(ReceivedLines(LogAfter(silent_handshake, 1)).empty());
  const auto log = LogAfter(stalls, 1);
  EXPECT_EQ(Cards(ReceivedLines(log)), CardRange(1, 2));
  EXPECT_EQ(CountLog(log, "upend"), 0);
  EXPECT_EQ(UploadSite::ReadCount(), 1);

  // The next run, against a centre that answers, resumes with card 2.
  CentreSim sim;
  EXPECT_EQ(Up(sim.port()), 1);
  EXPECT_EQ(Cards(ReceivedLines(LogAfter(sim, 1))), CardRange(2, 3));
}

TEST_F(UploadTest, OnlyTheCentresFinalAcknowledgementMakesARunSucceed) {
  struct Case {
    const char* answers;
    int result;
  } cases[] = {
      {"upend=ok", 1},         {"upend=error", 0},  // a head with command 5 in place of 0x58
      {"upend=command:88", 1}, {"upend=text:done", 0}, {"upend=close", 0},
  };
  // n is the next card number; after the increment, n - 1 is the number of records appended so
  // far, and every one of them must be read.
  int n = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    UploadSite::AppendRecords(n++, 1);
    CentreSim sim({"--answer", c.answers});
    EXPECT_EQ(Up(sim.port()), c.result);
    EXPECT_EQ(UploadSite::ReadCount(), n - 1) << "the record was confirmed either way";
  }
}

TEST_F(UploadTest, ARefusedHandshakeSendsNothing) {
  UploadSite::AppendRecords(1, 1);
  // Each answer refuses the handshake another way: an error reply, other text, or a closed
  // connection.
  for (const char* answer : {"handshake=error", "handshake=text:no", "handshake=close"}) {
    SCOPED_TRACE(answer);
    CentreSim sim({"--answer", answer});
    EXPECT_EQ(Up(sim.port()), 0);
    const auto log = LogAfter(sim, 1);
    EXPECT_TRUE(ReceivedLines(log).empty());
    EXPECT_EQ(CountLog(log, "upend"), 0);
  }
  EXPECT_EQ(UploadSite::ReadCount(), 0);
}

TEST_F(UploadTest, WithoutABarIdNoHandshakeIsSent) {
  // Removing the address configuration removes the bar ID; the run still connects, as LogAfter
  // waits for one closed connection, but sends no handshake.
  std::filesystem::remove(site_.temp().host_dir() + "/ipportconfig.ini");
  UploadSite::AppendRecords(1, 1);
  CentreSim sim;
  EXPECT_EQ(Up(sim.port()), 0);
  const auto log = LogAfter(sim, 1);
  EXPECT_EQ(CountLog(log, "handshake"), 0);
  EXPECT_EQ(UploadSite::ReadCount(), 0);
}

TEST_F(UploadTest, RecordsWithoutACardNumberAreSteppedOverUnsent) {
  UploadSite::AppendRecords(1, 1);
  ID_LOG_RECORD blank = UploadSite::MakeRecord(2);
  std::memset(blank.card_number, 0, sizeof blank.card_number);
  UploadSite::AppendRecord(blank);
  UploadSite::AppendRecords(3, 1);
  CentreSim sim;
  EXPECT_EQ(Up(sim.port()), 1);
  EXPECT_EQ(Cards(ReceivedLines(LogAfter(sim, 1))),
            (std::vector<std::string>{UploadSite::CardNumber(1), UploadSite::CardNumber(3)}));
  // The blank record counts as read though it was never sent, so all three are behind the pointer.
  EXPECT_EQ(UploadSite::ReadCount(), 3);
}

TEST_F(UploadTest, ADamagedRecordIsSetAsideAndTheOthersTravel) {
  UploadSite::AppendRecords(1, 3);
  {
    std::fstream f(UploadSite::DailyLog(), std::ios::in | std::ios::out | std::ios::binary);
    // 100 + 377 + 50 falls inside the second record, the one with card 2.
    f.seekp(100 + kFrame + 50);
    f.write("garbage", 7);
  }
  CentreSim sim;
  EXPECT_EQ(Up(sim.port()), 1);
  EXPECT_EQ(Cards(ReceivedLines(LogAfter(sim, 1))),
            (std::vector<std::string>{UploadSite::CardNumber(1), UploadSite::CardNumber(3)}));
  // The pointer still passes the damaged record, so it is not tried again.
  EXPECT_EQ(UploadSite::UploadPointer(), 100 + 3 * kFrame);
}

TEST_F(UploadTest, YesterdaysUnreadRecordsTravelFirst) {
  UploadSite::AppendRecords(10, 2, 0);
  // Today's log gets cards 10 and 11 and yesterday's cards 1 and 2, so the order of the received
  // cards shows which log went first.
  UploadSite::AppendRecords(1, 2, -1);
  CentreSim sim;
  EXPECT_EQ(Up(sim.port()), 1);
  EXPECT_EQ(Cards(ReceivedLines(LogAfter(sim, 1))),
            (std::vector<std::string>{UploadSite::CardNumber(1), UploadSite::CardNumber(2),
                                      UploadSite::CardNumber(10), UploadSite::CardNumber(11)}));
  // Each day's log keeps its own read count.
  EXPECT_EQ(UploadSite::ReadCount(-1), 2);
  EXPECT_EQ(UploadSite::ReadCount(0), 2);
}

TEST_F(UploadTest, EveryFifthFailedHandshakeIsLoggedAsUnreachable) {
  const uint16_t closed = ClosedPort();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Up(closed), 0);
  EXPECT_TRUE(site_.StatusLog().empty()) << "the fourth failure is not logged";
  EXPECT_EQ(Up(closed), 0);
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"2"}));
  // A success does not start the count again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Up(closed), 0);
  {
    CentreSim sim;
    EXPECT_EQ(Up(sim.port()), 1);
  }
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"2", "1"}));
  // This is failure nine, counting the three before the success, so it logs nothing; failure ten
  // below is the next multiple of five.
  EXPECT_EQ(Up(closed), 0);
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(Up(closed), 0);
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"2", "1", "2"}));
}

TEST_F(UploadTest, ConcurrentFailuresAreEachCountedOnce) {
  const uint16_t closed = ClosedPort();
  std::vector<std::future<int>> runs;
  for (int i = 0; i < 40; ++i) {
    // Forty runs at once against the closed port, each on its own thread.
    runs.push_back(std::async(std::launch::async, [closed] { return Up(closed); }));
  }
  for (auto& r : runs) EXPECT_EQ(r.get(), 0);
  // 40 failures with every fifth logged give 8 entries; any other count means a failure was
  // counted twice or lost.
  EXPECT_EQ(site_.StatusLog().size(), 8u);
}

}  // namespace
}  // namespace ostrel
