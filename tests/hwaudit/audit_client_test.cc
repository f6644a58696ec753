// The hardware-audit client and QelSendRegInfoToHwAudit against hwaudit-sim,
// a real server process on loopback.
#include "hwaudit/audit_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "base/fixed_text.h"
#include "hwaudit/audit_records.h"
#include "hwaudit/notice_file.h"
#include "merrow/merrow.h"
#include "ostrel/ostrel.h"
#include "platform/env.h"
#include "platform/socket.h"
#include "testing/hwaudit_sim.h"
#include "testing/temp_site.h"
#include "text/hwaudit_texts.h"

namespace ostrel {
namespace {

using testing::HwAuditSim;

// Short enough that the silent-server cases below, which wait out this timeout, still finish well
// inside their 3 s bound.
constexpr int kShortTimeoutMs = 300;

// Each test gets its own temporary site in site_, so notice files and cafe configuration never
// carry over from one test to the next.
class AuditClientTest : public ::testing::Test {
 protected:
  void Target(const HwAuditSim& sim) {
    // A zero port means the sim never came up; stopping here keeps a dead sim from showing up as a
    // connect failure.
    ASSERT_NE(0, sim.port());
    ASSERT_EQ(1, SetAuditTarget("127.0.0.1", sim.port(), 1));
  }

  // A registration through the export; its result and message.
  int SendReg(const char* user, std::string* message) {
    // The eight spare bytes are filled with 'X' before the call, so any write past the message
    // area changes buffer[kAuditMessageSize] and is caught by the check below.
    char buffer[kAuditMessageSize + 8];
    std::memset(buffer, 'X', sizeof buffer);
    const int result = QelSendRegInfoToHwAudit(user, 1, "110101199001011234", "0001234567", 0,
                                               "company", 3, "20240101", buffer);
    EXPECT_EQ('X', buffer[kAuditMessageSize]) << "message past its 24 bytes";
    *message = std::string(buffer, strnlen(buffer, kAuditMessageSize));
    return result;
  }

  testing::TempSite site_;
};

// Only the exact answers "ok", "act" and "off" give 1, 3 and 4. Any other text, including "OKAY",
// "ok" in lower case or "OK " with a space, and any reply of the wrong length give 2. A closed
// connection gives 0.
TEST_F(AuditClientTest, ExportGivesEachAnswersResultAndMessage) {
  struct Case {
    const char* answer;
    int result;
    const char* message;
  };
  const Case cases[] = {
      {"ok", 1, text::kHwSent},
      {"act", 3, text::kHwSent},
      {"off", 4, text::kHwSent},
      {"text:OKAY", 2, text::kHwServerError},
      {"text:ok", 2, text::kHwServerError},
      {"text:OK ", 2, text::kHwServerError},
      {"close", 0, text::kHwServerError},
      {"bytes:1", 2, text::kHwServerError},
      {"bytes:99", 2, text::kHwServerError},
      {"bytes:5000", 2, text::kHwServerError},
  };
  for (const Case& c : cases) {
    HwAuditSim sim({"--answer", std::string("reg=") + c.answer});
    Target(sim);
    std::string message;
    EXPECT_EQ(c.result, SendReg("user", &message)) << c.answer;
    EXPECT_EQ(c.message, message) << c.answer;
    // The sim logged each registration, so every result here comes from the answer and not from a
    // send that failed.
    EXPECT_TRUE(sim.WaitFor("reg user=\"user\"", 1)) << c.answer;
  }
}

TEST_F(AuditClientTest, ExportReportsAServerThatCannotBeReached) {
  // Taking the port of a sim that is then destroyed leaves a loopback port that nothing listens
  // on, so connecting fails with -3.
  uint16_t port;
  {
    HwAuditSim gone;
    port = gone.port();
  }
  ASSERT_EQ(1, SetAuditTarget("127.0.0.1", port, 1));
  std::string message;
  EXPECT_EQ(-3, SendReg("user", &message));
  EXPECT_EQ(text::kHwConnectFailed, message);
  // A null message buffer is allowed.
  EXPECT_EQ(-3, QelSendRegInfoToHwAudit("u", 1, "c", "card", 0, "co", 1, "t", nullptr));
}

TEST_F(AuditClientTest, ExportSendsTheFirst30CharactersOfALongName) {
  HwAuditSim sim;
  Target(sim);
  std::string message;
  EXPECT_EQ(1, SendReg(std::string(40, 'a').c_str(), &message));
  // The logged name is exactly 30 'a' followed directly by cert-type, so the 31st character was
  // never sent.
  EXPECT_TRUE(sim.WaitFor("user=\"" + std::string(30, 'a') + "\" cert-type=1", 1));
  EXPECT_TRUE(
      sim.WaitFor("card=\"0001234567\" company=\"company\" card-kind=3 text8=\"20240101\"", 1));
}

TEST_F(AuditClientTest, NullDataAndASilentServer) {
  // A client used on its own with the short timeout. Null data is refused with kAuditNoData before
  // any connection is made.
  CHwAuditClient client(kShortTimeoutMs);
  char message[kAuditMessageSize];
  EXPECT_EQ(kAuditNoData, client.SendRecord(nullptr, 200, message));
  EXPECT_STREQ(text::kHwEmptyData, message);

  for (const char* answer : {"none", "stall"}) {
    HwAuditSim sim({"--answer", std::string("event=") + answer});
    Target(sim);
    // A record built from a zeroed ID_LOG_RECORD; its contents don't matter for timing.
    const HW_LOG_RECORD record = BuildLogRecord(ID_LOG_RECORD{}, 0);
    const auto start = std::chrono::steady_clock::now();
    // A server that sends nothing, or stalls, is given up on after the 300 ms timeout and reported
    // as 0.
    EXPECT_EQ(0, client.SendRecord(&record, sizeof record, message)) << answer;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << answer;
    EXPECT_STREQ(text::kHwServerError, message);
    // The one client is reused against a new sim on each pass, so its connection is closed between
    // them.
    client.Close();
  }
}

TEST_F(AuditClientTest, RepliesOfEveryLengthStayInsideTheirBuffers) {
  // The lengths sit on either side of the sizes the test depends on: 337 per notice record, 674
  // for two, 22 for an identity, and 5000 as an oversized reply.
  for (int length : {0, 1, 2, 98, 99, 100, 112, 113, 114, 336, 337, 338, 674, 4999, 5000}) {
    // This site shadows site_, so each length starts with no notice file and no cafe values.
    testing::TempSite site;
    const std::string bytes = "bytes:" + std::to_string(length);
    HwAuditSim sim({"--answer", "event=" + bytes, "--answer", "identity=" + bytes, "--answer",
                    "notices=" + bytes});
    Target(sim);
    CHwAuditClient client(kShortTimeoutMs);
    char message[kAuditMessageSize + 1];
    message[kAuditMessageSize] = 'Z';
    const HW_LOG_RECORD record = BuildLogRecord(ID_LOG_RECORD{}, 0);
    // An empty reply counts as no answer (0); any non-empty reply to an event is refused.
    EXPECT_EQ(length == 0 ? 0 : kAuditRefused, client.SendRecord(&record, sizeof record, message))
        << length;
    EXPECT_EQ('Z', message[kAuditMessageSize]) << length;
    client.Close();
    // Twenty-one 'x' make a bar ID and a cafe name once 22 bytes arrived.
    EXPECT_EQ(length >= 22 ? 1 : 0, client.QueryIdentity()) << length;
    // Whole 337-byte notices only: 336 gives 0, 337 gives 1, 674 gives 2, and 4999 and 5000 both
    // give 14.
    EXPECT_EQ(length / 337, client.QueryNotices()) << length;
  }
}

TEST_F(AuditClientTest, TargetRefusesAnEmptyAddressOrAPortBelowOne) {
  ASSERT_EQ(1, SetAuditTarget("10.1.2.3", 9000, 1));
  EXPECT_EQ(0, SetAuditTarget("", 9000, 2));
  EXPECT_EQ(0, SetAuditTarget(nullptr, 9000, 2));
  EXPECT_EQ(0, SetAuditTarget("10.1.2.4", 0, 2));
  EXPECT_EQ("10.1.2.3", CurrentAuditTarget().ip);
  const std::string long_ip(400, '1');
  // A 400-character address is accepted but kept to its first 255 characters.
  EXPECT_EQ(1, SetAuditTarget(long_ip.c_str(), 1, 5));
  EXPECT_EQ(255u, CurrentAuditTarget().ip.size());
  // After a reset the target is an empty address with port 0 and mode 1.
  EXPECT_EQ(1, ResetAuditTarget());
  const AuditTarget reset = CurrentAuditTarget();
  EXPECT_EQ("", reset.ip);
  EXPECT_EQ(0, reset.port);
  EXPECT_EQ(1, reset.mode);
}

struct CafeValues {
  std::string bar_id, name, host;
};

// Reads back what QueryIdentity stored in the cafe configuration. The zeroed 64-byte buffers make
// a value that was never set read as "".
CafeValues Cafe() {
  CMerrowFile cafe;
  cafe.Init();
  char bar_id[64] = {}, host[64] = {};
  cafe.GetBarId(bar_id, sizeof bar_id);
  cafe.GetHostIp(host, sizeof host);
  return {bar_id, cafe.GetNBName(), host};
}

TEST_F(AuditClientTest, IdentityRepliesWholeSplitShortAndUnterminated) {
  struct Case {
    const char* answer;
    int result;
    const char* bar_id;  // in the cafe configuration afterwards
    const char* host;
  };
  // The sim's bar ID "QEL4401060001" is expected back as "4401060001", without its first three
  // characters. "split:N" sends the reply in pieces, which must be joined before it is parsed.
  const Case cases[] = {
      {"ok", 1, "4401060001", "10.9.8.7"},
      {"split:1", 1, "4401060001", "10.9.8.7"},
      {"split:50", 1, "4401060001", "10.9.8.7"},
      // Cut after the cafe name: stored, with no centre address.
      {"short:93", 1, "4401060001", ""},
      // Cut inside the first text: no cafe name.
      {"short:15", 0, "", ""},
      {"close", 0, "", ""},
      {"bytes:5000", 1, "xxxxxxxxxx", "xxxxxxxxxxxxxxxx"},
      // Slots without terminators: each text ends with its slot.
      {"unterminated", 1, "01########", "10.9.8.7########"},
  };
  for (const Case& c : cases) {
    // A fresh site per case, so the expected "" values mean nothing was stored, not something left
    // over from an earlier case.
    testing::TempSite site;
    // A negative centre port checks that the port field keeps its sign through the notice file.
    HwAuditSim sim({"--answer", std::string("identity=") + c.answer, "--bar-id", "QEL4401060001",
                    "--centre-ip", "10.9.8.7", "--centre-port", "-77"});
    Target(sim);
    CHwAuditClient client(kShortTimeoutMs);
    EXPECT_EQ(c.result, client.QueryIdentity()) << c.answer;
    const CafeValues cafe = Cafe();
    EXPECT_EQ(c.bar_id, cafe.bar_id) << c.answer;
    EXPECT_EQ(c.host, cafe.host) << c.answer;
    CNoticeFile file;
    BAR_INFO info{};
    // The notice file holds bar information exactly when the identity query succeeded.
    EXPECT_EQ(c.result == 1, file.Open(false) && file.ReadBarInfo(&info) == 1) << c.answer;
    const std::string answer = c.answer;
    // Oversized and cut-short replies don't carry the sim's port and cafe name, so only whole
    // replies are checked field by field.
    if (c.result == 1 && !answer.starts_with("bytes") && !answer.starts_with("short")) {
      const int port = info.centre_port;  // a packed field: read by value
      EXPECT_EQ(-77, port) << c.answer;
      // The cafe name is 8 characters normally; with no terminator it runs to the end of its
      // 72-character slot.
      EXPECT_EQ(c.answer == std::string("unterminated") ? 72 : 8,
                static_cast<int>(FixedText(info.cafe_name).size()))
          << c.answer;
    }
  }
}

TEST_F(AuditClientTest, AnIdentityOfEightCharactersStoresNoBarIdButTheRest) {
  // An eight-character bar ID stores none. The largest 32-bit port still leaves the query
  // succeeding.
  HwAuditSim sim({"--bar-id", "12345678", "--centre-port", "2147483647"});
  Target(sim);
  {
    CMerrowFile cafe;
    cafe.Init();
    cafe.SetBarId("old");
  }
  CHwAuditClient client(kShortTimeoutMs);
  EXPECT_EQ(1, client.QueryIdentity());
  const CafeValues cafe = Cafe();
  EXPECT_EQ("", cafe.bar_id);
  EXPECT_EQ("127.0.0.1", cafe.host);
  EXPECT_FALSE(cafe.name.empty());
}

TEST_F(AuditClientTest, IdentityOfAnUnreachableServer) {
  ASSERT_EQ(1, SetAuditTarget("127.0.0.1", 1, 1));
  CHwAuditClient client(kShortTimeoutMs);
  EXPECT_EQ(-3, client.QueryIdentity());
  // A failed identity query creates no notice file at all.
  EXPECT_FALSE(platform::PathExists(CNoticeFile::DefaultPath()));
}

TEST_F(AuditClientTest, NoticeStreamsCountOnlyWholeRecords) {
  struct Case {
    const char* answer;
    int count;
  };
  // Only whole records count: "split:7" splits the reply into 7-byte pieces, and "bytes:674" is
  // exactly two 337-byte records.
  const Case cases[] = {
      {"ok", 3},        {"split:1000", 3}, {"split:7", 3}, {"short:200", 3},
      {"short:336", 3}, {"close", 0},      {"stall", 0},   {"bytes:674", 2},
  };
  for (const Case& c : cases) {
    testing::TempSite site;
    HwAuditSim sim({"--answer", std::string("notices=") + c.answer, "--notice",
                    "市中心|第一条|2024-01-01 08:00:00", "--notice", "pub|second|t2", "--notice",
                    "pub|third|t3"});
    Target(sim);
    CHwAuditClient client(kShortTimeoutMs);
    EXPECT_EQ(c.count, client.QueryNotices()) << c.answer;
    CNoticeFile file;
    file.Open(false);
    // The count the query returns matches the records the file actually holds.
    EXPECT_EQ(static_cast<uint32_t>(c.count), file.GetCount()) << c.answer;
    if (c.count == 3) {
      NOTICE_RECORD n;
      // Notices are indexed from zero, so index 2 is the third one sent.
      ASSERT_EQ(1, file.ReadNotice(2, &n));
      EXPECT_EQ("third", FixedText(n.title));
    }
  }
}

}  // namespace
}  // namespace ostrel
