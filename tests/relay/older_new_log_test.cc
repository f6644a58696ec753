// The older build's new-log step: its card query (undecoded, three
// columns), its defaults, its calls to the online-user list and the
// registration window, and its appends to the plain daily log. Each event
// runs in a child process, which loads the older configuration afresh.
#include "relay/older_new_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "fakes/relay/relay_fakes.h"
#include "hwaudit/older_audit.h"
#include "idlog/log_reader.h"
#include "platform/env.h"
#include "relay/new_log.h"
#include "relay/relay_test_util.h"
#include "tessel/tessel.h"
#include "testing/child_process.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"
#include "versioncfg/older_version_config.h"

namespace ostrel {
namespace {

using testing::MakeEvent;

// 未验证卡用户
constexpr char kOlderUnknownUser[] = "\xce\xb4\xd1\xe9\xd6\xa4\xbf\xa8\xd3\xc3\xbb\xa7";
// 张三 and 城关派出所's neighbour columns, as the fixture stores them encoded.
std::string Hex(const std::string& bytes) {
  // Hex writes each byte as two uppercase hex digits, high nibble first. For example, a byte 0x3A
  // gives c >> 4 = 3 and c & 15 = 10, so the output is "3A". The encoded-database expectations
  // below are built in this form.
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Collects every fixed-size record of the plain daily log in order. The loop ends as soon as Read
// or Advance returns false, so no record after that point is kept.
std::vector<ID_LOG_RECORD> PlainDailyRecords() {
  idlog::Reader reader(kAuditReader);
  std::vector<ID_LOG_RECORD> records;
  ID_LOG_RECORD r;
  // A record is pushed only when both the read and the advance past it succeed.
  while (reader.Read(&r, sizeof r, kPlainDailyLog, nullptr, 0) && reader.Advance(sizeof r)) {
    records.push_back(r);
  }
  return records;
}

class OlderNewLogTest : public ::testing::Test {
 protected:
  // Every test starts from SetOlderVersionDefaults, so only the card lookup switch and the
  // hardware audit mode differ between tests. Because ASSERT_TRUE sits in a void helper, a failed
  // write ends this helper and fails the test, but the calling test body keeps running.
  void Configure(bool card_lookup, uint32_t hardware_audit_mode = 0) {
    VersionConfigRecord config;
    SetOlderVersionDefaults(&config);
    config.card_lookup_switch1 = card_lookup ? 1 : 0;
    config.hardware_audit_mode = hardware_audit_mode;
    ASSERT_TRUE(WriteOlderVersionFile(OlderVersionConfigPath(), config).ok());
  }
  // Runs the step in a child; its result.
  bool Step(const ID_LOG_RECORD& event) {
    // The lambda captures the event by value and works on a copy, because RunOlderNewLogStep takes
    // a mutable pointer. Exit code 0 stands for a true result from the step.
    testing::ChildProcess child([event] {
      ID_LOG_RECORD copy = event;
      return RunOlderNewLogStep(&copy) ? 0 : 1;
    });
    return child.Wait() == 0;
  }

  // Each test gets its own temporary site, which holds the host directory and the logs read back
  // below.
  testing::TempSite site_;
};

TEST_F(OlderNewLogTest, LogOnTakesThreeColumnsOfTheCardRowAsStored) {
  Configure(true);
  testing::DatabaseOptions encoded;
  encoded.encoded = true;
  // The encoded option stores the card texts encoded. The expectations check that these texts
  // arrive in the log as hex and are not decoded.
  ASSERT_TRUE(testing::WriteCardDatabase(site_.host_dir() + "/QELCard.mdb", encoded));
  // MakeEvent fills machine PC01, a name, cert number, cert type 11 and card kind 1. reg_text1 and
  // reg_text5 are set so the test can check that the lookup leaves them alone.
  ID_LOG_RECORD event = MakeEvent(kEventLogOn, "0000000123", "10.0.0.5");
  SetFixedText(event.reg_text1, "Host1");
  SetFixedText(event.reg_text5, "Host5");
  ASSERT_TRUE(Step(event));

  const auto written = PlainDailyRecords();
  ASSERT_EQ(written.size(), 1u);
  const ID_LOG_RECORD& r = written[0];
  // Never decoded, though the texts are stored encoded.
  EXPECT_EQ(FixedText(r.user_name), Hex("\xd5\xc5\xc8\xfd"));  // 张三
  EXPECT_FALSE(FixedText(r.cert_number).empty());
  // The cert number must be non-empty and made only of uppercase hex digits.
  EXPECT_EQ(FixedText(r.cert_number).find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // The company goes to registration text 2 only.
  EXPECT_FALSE(FixedText(r.reg_text2).empty());
  EXPECT_EQ(FixedText(r.reg_text1), "Host1");
  EXPECT_EQ(FixedText(r.reg_text5), "Host5");

  // The test expects the online-user entry written by the child to be found here, in the parent
  // process, after the child has exited.
  const ONLINE_USER_ENTRY* entry = tessel_find_user("0000000123");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->ip, "10.0.0.5");
  EXPECT_STREQ(entry->machine_name, "PC01");
  // substr(0, 30) leaves the 8-character hex text whole. A longer text would be expected cut at 30
  // characters.
  EXPECT_EQ(FixedText(entry->user_name, sizeof entry->user_name),
            Hex("\xd5\xc5\xc8\xfd").substr(0, 30));
}

TEST_F(OlderNewLogTest, ACardNotFoundTakesTheEmptyRowAndTheDefaults) {
  Configure(true);
  // The database is not encoded, and card 0000004242 is not among its rows, so the lookup finds
  // nothing.
  ASSERT_TRUE(testing::WriteCardDatabase(site_.host_dir() + "/QELCard.mdb"));
  ID_LOG_RECORD event = MakeEvent(kEventLogOn, "0000004242", "10.0.0.6");
  // cert_type is set to 0, so the expected 99 below can only come from the default.
  event.cert_type = 0;
  ASSERT_TRUE(Step(event));
  const auto written = PlainDailyRecords();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(FixedText(written[0].user_name), kOlderUnknownUser);
  // With no row found, cert_number takes the event's machine name, cert_type becomes 99 and
  // reg_text2 stays empty.
  EXPECT_EQ(FixedText(written[0].cert_number), "PC01");
  EXPECT_EQ(+written[0].cert_type, 99);
  EXPECT_EQ(FixedText(written[0].reg_text2), "");
}

TEST_F(OlderNewLogTest, WithoutACardDatabaseTheLogOnIsNotWritten) {
  Configure(true);
  // No QELCard.mdb exists here, so the step returns false. Neither the plain daily log nor the
  // online-user list gets an entry.
  EXPECT_FALSE(Step(MakeEvent(kEventLogOn, "0000000123", "10.0.0.5")));
  EXPECT_TRUE(PlainDailyRecords().empty());
  EXPECT_EQ(tessel_find_user("0000000123"), nullptr);
}

TEST_F(OlderNewLogTest, WithTheLookupOffTheHostsTextsStay) {
  // With the lookup off, the user name and cert number that MakeEvent set reach the log unchanged.
  Configure(false);
  ASSERT_TRUE(Step(MakeEvent(kEventLogOn, "0000000123", "10.0.0.5")));
  const auto written = PlainDailyRecords();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(FixedText(written[0].user_name), "\xd5\xc5\xc8\xfd");
  EXPECT_EQ(FixedText(written[0].cert_number), "110101199001011234");
}

TEST_F(OlderNewLogTest, OtherEventsTellTheRegistrationWindowAndFillAnEmptyTime) {
  Configure(false);
  auto registration = testing::MakeRegistrationWindow();
  ASSERT_TRUE(Step(MakeEvent(kEventLogOn, "0000000123", "10.0.0.5")));
  ID_LOG_RECORD off = MakeEvent(kEventLogOff, "0000000123", "10.0.0.5");
  // The time and machine name are cleared so the step must fill them. The written log-off gets a
  // 19-character time and the machine name "10005".
  std::memset(off.event_time, 0, sizeof off.event_time);
  std::memset(off.machine_name, 0, sizeof off.machine_name);
  ASSERT_TRUE(Step(off));

  // The log-off's machine state dropped the card's entry at that address.
  EXPECT_EQ(tessel_find_user("0000000123"), nullptr);
  // The test waits up to 5000 ms for one message. Its kind is 2034, and its data is the card with
  // leading zeros dropped ("0000000123" becomes "123"), padded with 17 zero bytes to 20 bytes.
  ASSERT_EQ(registration->WaitForMessages(1, 5000), 1u);
  const auto messages = registration->messages();
  EXPECT_EQ(messages[0].data_kind, 2034u);
  EXPECT_EQ(messages[0].data, std::string("123").append(17, '\0'));

  const auto written = PlainDailyRecords();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(FixedText(written[1].machine_name), "10005");
  EXPECT_EQ(std::strlen(written[1].event_time), 19u);
}

TEST_F(OlderNewLogTest, InHardwareAuditModeEveryEventIsQueuedForTheServerWithItsTime) {
  Configure(false, 1);
  ID_LOG_RECORD event = MakeEvent(kEventLogOff, "0000000321", "10.0.0.5");
  std::memset(event.event_time, 0, sizeof event.event_time);
  testing::ChildProcess child([event] {
    ID_LOG_RECORD copy = event;
    if (!RunOlderNewLogStep(&copy)) return 1;
    HW_LOG_RECORD queued;
    StopSignal stop;
    // Front is called with a stop signal that is already raised. The test still expects it to
    // yield the single queued record.
    stop.Raise();
    if (ProcessOlderAuditQueue().size() != 1 || !ProcessOlderAuditQueue().Front(&queued, stop)) {
      return 2;
    }
    uint32_t time;
    // The queued time's first four bytes are read as a 32-bit number through memcpy. A nonzero
    // value shows that the cleared time was filled. Exit codes 1, 2 and 3 tell which stage failed.
    std::memcpy(&time, queued.event_time, sizeof time);
    return std::strcmp(queued.card_number, "0000000321") == 0 && time != 0 ? 0 : 3;
  });
  EXPECT_EQ(child.Wait(), 0);
  // In audit mode the event still reaches the plain daily log exactly once.
  EXPECT_EQ(PlainDailyRecords().size(), 1u);
}

}  // namespace
}  // namespace ostrel
