// The new-log pipeline end to end on a real site: the log server's file, the
// online-user list and the authentication library's files, the card
// database, and the peers' windows on the bus.
#include "relay/new_log.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/fixed_text.h"
#include "base/time_text.h"
#include "brantor/brantor.h"
#include "dialogs/tip.h"
#include "fakes/relay/relay_fakes.h"
#include "localdb/card_database.h"
#include "ostrel/ostrel.h"
#include "platform/debug_output.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "platform/registry.h"
#include "relay/relay_test_util.h"
#include "tessel/tessel.h"
#include "testing/database_fixtures.h"
#include "testing/scripted_view.h"
#include "testing/temp_site.h"
#include "versioncfg/version_config.h"

// posix_spawn below takes the environment explicitly; passing environ gives the spawned host this
// process's own environment.
extern char** environ;

namespace ostrel {
namespace {

using testing::MakeEvent;
using testing::WrittenRecords;

// 非法使用
constexpr char kUnknownUser[] = "\xb7\xc7\xb7\xa8\xca\xb9\xd3\xc3";

// Fixture for the whole pipeline. Each test gets a temporary site with one log server configured,
// a scripted view in place of the UI, and a fresh configuration reset to defaults.
class NewLogTest : public ::testing::Test {
 protected:
  NewLogTest() {
    testing::ConfigureOneLogServer(site_.host_dir());
    ui::SetView(&view_);
    config_ = std::make_unique<VersionConfig>();
    // The block is the process's: start every test from the defaults, and
    // keep the warning counter, which is the process's too, off the limit.
    SetVersionDefaults(&config());
    config().warning_limit = 1000;
  }
  // Event threads started by a test may still use view_ or the site. They are awaited before the
  // view is unset and the members are destroyed, so no thread touches them afterwards.
  ~NewLogTest() override {
    EXPECT_TRUE(testing::WaitForEventThreads());
    ui::SetView(nullptr);
  }

  // Tests change switches through this reference just before calling Write; the pipeline reads the
  // same record.
  VersionConfigRecord& config() { return *config_->mutable_record(); }

  // Sends the event through the export; the caller's record must come back
  // untouched.
  void Write(const ID_LOG_RECORD& record) {
    // The export gets a copy. The memcmp afterwards shows QelWriteNewLog returned 1 and left the
    // bytes it was given unchanged.
    ID_LOG_RECORD copy = record;
    EXPECT_EQ(QelWriteNewLog(&copy), 1);
    EXPECT_EQ(std::memcmp(&copy, &record, sizeof(record)), 0);
  }

  testing::TempSite site_;
  ui::ScriptedView view_;
  std::unique_ptr<VersionConfig> config_;
};

// Each case is one log-off. WrittenRecords() returns the written records in order, so written[i]
// pairs with cases[i].
TEST_F(NewLogTest, NormalisesTheRecordItWrites) {
  struct Case {
    const char* card;
    const char* ip;
    const char* machine;
    const char* user;
    int32_t cert_type;
    const char* cert_number;
    // Expected.
    const char* written_card;
    const char* written_machine;
    const char* written_user;
    int32_t written_cert_type;
    const char* written_cert_number;
  };
  const Case cases[] = {
      {"123", "10.0.0.5", "PC01", "Zhang", 11, "G1", "0000000123", "PC01", "Zhang", 11, "G1"},
      {"12345678901", "10.0.0.5", "PC01", "Zhang", 11, "G1", "12345678901", "PC01", "Zhang", 11,
       "G1"},
      {"1", "10.0.0.5", "", "Zhang", 11, "G1", "0000000001", "10005", "Zhang", 11, "G1"},
      {"2", "192.168.1.10", "", "Zhang", 11, "G1", "0000000002", "92168110", "Zhang", 11, "G1"},
      {"3", "10.0.0.5", "ABCDEFGHIJKLMN", "Zhang", 11, "G1", "0000000003", "ABCDEFGHIJ", "Zhang",
       11, "G1"},
      {"4", "10.0.0.5", "PC01", "", 0, "", "0000000004", "PC01", kUnknownUser, 99, "PC01"},
      {"5", "10.0.0.5", "PC01", "Zhang", -3, "G1", "0000000005", "PC01", "Zhang", 99, "G1"},
  };
  for (const Case& c : cases) {
    ID_LOG_RECORD record = MakeEvent(kEventLogOff, c.card, c.ip);
    SetFixedText(record.machine_name, c.machine);
    SetFixedText(record.user_name, c.user);
    record.cert_type = c.cert_type;
    SetFixedText(record.cert_number, c.cert_number);
    Write(record);
  }
  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), std::size(cases));
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    const ID_LOG_RECORD& r = written[i];
    EXPECT_EQ(FixedText(r.card_number), c.written_card);
    EXPECT_EQ(FixedText(r.machine_name), c.written_machine);
    // The cut name leaves a zero-padded field behind.
    EXPECT_EQ(std::string(r.machine_name + 10, 20), std::string(20, '\0'));
    EXPECT_EQ(FixedText(r.user_name), c.written_user);
    // Unary plus yields a plain value, so EXPECT_EQ never binds a reference to the record's field,
    // and small integer fields print as numbers.
    EXPECT_EQ(+r.cert_type, c.written_cert_type);
    EXPECT_EQ(FixedText(r.cert_number), c.written_cert_number);
    // client_ip must equal the numeric form of the dotted text the case gave, so the address
    // passes through unchanged.
    EXPECT_EQ(+r.client_ip, testing::Ipv4(c.ip));
    EXPECT_EQ(r.event_kind, kEventLogOff);
  }
}

// Card 0000000123 is activated with check time 1700000777, and one log-off is written per billing
// system. Each written record must carry the mapped billing code and that check time. Its
// upload_value must have the top byte cleared (0xAB123456 becomes 0x00123456), and its warning
// flag must be reset.
TEST_F(NewLogTest, StampsTheBillingCodeCheckTimeAndClearsTheTopByte) {
  ASSERT_EQ(brantor_activate_card("0000000123", 1700000777), 1);
  // Pairs of billing system and expected code: 2048 maps to 948, 128 and 4 both map to 941, and 13
  // maps to 0.
  const std::pair<uint16_t, uint16_t> systems[] = {{2048, 948}, {128, 941}, {4, 941}, {13, 0}};
  for (auto [system, code] : systems) {
    config().billing_system = system;
    ID_LOG_RECORD record = MakeEvent(kEventLogOff, "123", "10.0.0.5");
    record.upload_value = 0xAB123456;
    record.unactivated_warning = 1;  // only a log-on sets it
    Write(record);
  }
  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), std::size(systems));
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(+written[i].billing_code, systems[i].second);
    EXPECT_EQ(+written[i].upload_value, 0x00123456u);
    EXPECT_EQ(+written[i].check_time, 1700000777);
    EXPECT_EQ(written[i].unactivated_warning, 0);
  }
  // BillingSystemCode is also checked directly for values the loop does not send: 1, 16384 and 0.
  EXPECT_EQ(BillingSystemCode(1), 956);
  EXPECT_EQ(BillingSystemCode(16384), 953);
  EXPECT_EQ(BillingSystemCode(0), 0);
}

// Four time texts are tried. A well-shaped text with month 13 is kept. A text one character short,
// and a field full of '7' with no terminator, are both replaced by the current time. A good text
// stays as sent.
TEST_F(NewLogTest, TimeTextIsKeptWhenWellFormedAndReplacedOtherwise) {
  auto citizen = testing::MakeCitizenIdWindow();
  config().citizen_id_entry = 2;
  // before and after bracket the writes, so any replaced time must fall between them in whole
  // seconds.
  const int64_t before = platform::NowSeconds();
  ID_LOG_RECORD month13 = MakeEvent(kEventLogOff, "1", "10.0.0.5");
  // Month 13 survives, so the check looks at the text's shape, not at calendar validity.
  SetFixedText(month13.event_time, "2026-13-02 03:04:05");
  ID_LOG_RECORD short_text = MakeEvent(kEventLogOff, "2", "10.0.0.5");
  SetFixedText(short_text.event_time, "2026-01-02 03:04:0");
  ID_LOG_RECORD full_field = MakeEvent(kEventLogOff, "3", "10.0.0.5");
  std::memset(full_field.event_time, '7', sizeof(full_field.event_time));
  ID_LOG_RECORD good = MakeEvent(kEventLogOff, "4", "10.0.0.5");
  for (const auto& r : {month13, short_text, full_field, good}) Write(r);
  const int64_t after = platform::NowSeconds();

  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(FixedText(written[0].event_time), "2026-13-02 03:04:05");
  for (int i : {1, 2}) {
    SCOPED_TRACE(i);
    // ParseTimeText reads 19 characters, and the replaced text must also be terminated at index 19
    // inside the field.
    long stamped = ParseTimeText(written[i].event_time, 19);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, after);
    EXPECT_EQ(written[i].event_time[19], '\0');
  }
  EXPECT_EQ(FixedText(written[3].event_time), "2026-01-02 03:04:05");

  // The citizen-ID-entry system gets the parsed time: 0 for month 13, the
  // stamped time for a replaced text.
  auto messages = citizen->messages();
  // With citizen_id_entry set, each of the four events produces one message to the citizen-ID
  // window.
  ASSERT_EQ(messages.size(), 4u);
  int32_t time_value;
  // The time is a 4-byte integer at offset 28. For the month-13 text it is 0, although the written
  // text was kept.
  std::memcpy(&time_value, messages[0].data.data() + 28, 4);
  EXPECT_EQ(time_value, 0);
  for (int i : {1, 2}) {
    std::memcpy(&time_value, messages[i].data.data() + 28, 4);
    EXPECT_EQ(time_value, ParseTimeText(written[i].event_time, 19)) << i;
  }
  std::memcpy(&time_value, messages[3].data.data() + 28, 4);
  EXPECT_EQ(time_value, ParseTimeText("2026-01-02 03:04:05", 19));
  // The message opens with the padded ten-digit card number and its terminator, 11 bytes in all.
  EXPECT_EQ(messages[3].data.substr(0, 11), std::string("0000000004\0", 11));
}

// A log-on must add an online entry with the address, machine name and parsed log-on time, and
// mark the card online at that address. The following log-off removes the entry, marks the card
// offline, and is written with the log-on time as its online_value.
TEST_F(NewLogTest, LogOnEntersTheOnlineListAndLogOffCarriesItsValue) {
  auto registration = testing::MakeRegistrationWindow();
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.5"));
  const ONLINE_USER_ENTRY* entry = tessel_find_user("0000000123");
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(entry->ip, "10.0.0.5");
  EXPECT_STREQ(entry->machine_name, "PC01");
  // MakeEvent gives every record the same event_time text, so the entry's log-on time is that text
  // parsed to seconds.
  EXPECT_EQ(+entry->logon_time, ParseTimeText("2026-01-02 03:04:05", 19));
  BRANTOR_CARD card{};
  ASSERT_EQ(brantor_get_card("0000000123", &card), 1);
  EXPECT_EQ(card.online, 1);
  EXPECT_EQ(+card.address, testing::Ipv4("10.0.0.5"));

  Write(MakeEvent(kEventLogOff, "123", "10.0.0.5"));
  EXPECT_EQ(tessel_find_user("0000000123"), nullptr);
  ASSERT_EQ(brantor_get_card("0000000123", &card), 1);
  EXPECT_EQ(card.online, 0);

  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].event_kind, kEventLogOn);
  // The log-on itself is written with online_value 0; only the log-off takes a value from the
  // online entry.
  EXPECT_EQ(+written[0].online_value, 0);
  EXPECT_EQ(written[1].event_kind, kEventLogOff);
  EXPECT_EQ(+written[1].online_value, ParseTimeText("2026-01-02 03:04:05", 19));

  // The log-off notice: the card number's value, without a terminator.
  auto messages = registration->messages();
  ASSERT_EQ(messages.size(), 1u);
  // Kind 2036 carries the card number as the host sent it, "123", not the padded form.
  EXPECT_EQ(messages[0].data_kind, 2036u);
  EXPECT_EQ(messages[0].data, "123");
}

TEST_F(NewLogTest, LogOffKindsAndTheirCalls) {
  struct Case {
    uint8_t event;
    uint16_t logoff_kind_switch;
    uint16_t billing_system;
    // Expected.
    uint8_t written_event;
    bool logout;  // user_logout for the machine's address
    bool notice;  // 2036 to the registration window
  };
  // From the rows: a plain log-off logs out the address and sends the notice, except that
  // billing_system 1024 suppresses the notice. With the switch set, no logout happens, and a
  // machine-left event is written as a log-off with a notice. Kind 7 is written unchanged with
  // neither call.
  const Case cases[] = {
      {kEventLogOff, 0, 0, kEventLogOff, true, true},
      {kEventLogOff, 0, 1024, kEventLogOff, true, false},
      {kEventMachineLeft, 0, 0, kEventMachineLeft, false, false},
      {kEventMachineLeft, 1, 0, kEventLogOff, false, true},
      {kEventLogOff, 1, 0, kEventLogOff, false, true},
      {7, 0, 0, 7, false, false},  // an unknown kind goes the log-off way
  };
  auto registration = testing::MakeRegistrationWindow();
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    config().logoff_kind_switch = c.logoff_kind_switch;
    config().billing_system = c.billing_system;
    // Another card online at the same address tells whether user_logout ran.
    const std::string ip = "10.0.1." + std::to_string(++index);
    const uint32_t address = testing::Ipv4(ip.c_str());
    // user_setonline takes the address as the decimal text of its value read as a signed 32-bit
    // number.
    ASSERT_EQ(user_setonline("0000000999", std::to_string(static_cast<int32_t>(address)).c_str()),
              1);
    // Counting notices before the write lets each case check only the messages it caused.
    const size_t notices = registration->messages().size();
    Write(MakeEvent(c.event, "123", ip.c_str()));
    EXPECT_EQ(WrittenRecords().back().event_kind, c.written_event);
    BRANTOR_CARD other{};
    ASSERT_EQ(brantor_get_card("0000000999", &other), 1);
    EXPECT_EQ(other.online == 0, c.logout);
    EXPECT_EQ(registration->messages().size() - notices, c.notice ? 1u : 0u);
  }
}

// A second log-on for a card already in the online list is neither written nor passed to
// user_setonline. The citizen-ID window still receives both events.
TEST_F(NewLogTest, RepeatedLogOnIsDroppedButStillRelayed) {
  auto citizen = testing::MakeCitizenIdWindow();
  config().citizen_id_entry = 1;
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.5"));
  user_setoutline("0000000123");  // so a second user_setonline would show
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.5"));

  EXPECT_EQ(WrittenRecords().size(), 1u);
  BRANTOR_CARD card{};
  ASSERT_EQ(brantor_get_card("0000000123", &card), 1);
  // online is still 0, so the repeated log-on never set the card online again.
  EXPECT_EQ(card.online, 0);
  EXPECT_EQ(citizen->messages().size(), 2u);

  // With the hardware-audit server in use there is no such check.
  config().hardware_audit_mode = 1;
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.5"));
  // The third log-on is written because hardware_audit_mode skips the repeat check, bringing the
  // count to two.
  EXPECT_EQ(WrittenRecords().size(), 2u);
}

TEST_F(NewLogTest, MovedCardLogsOffTheMachineItLeft) {
  for (uint16_t logoff_kind_switch : {0, 1}) {
    SCOPED_TRACE(logoff_kind_switch);
    // Each round gets a fresh site, so WrittenRecords() holds only this round's three records.
    testing::TempSite site;  // a fresh site for each round
    testing::ConfigureOneLogServer(site.host_dir());
    config().logoff_kind_switch = logoff_kind_switch;
    ID_LOG_RECORD first = MakeEvent(kEventLogOn, "123", "10.0.0.1");
    SetFixedText(first.machine_name, "PC-A");
    // The leave record is built from the online entry, not from this event. reg_text2 comes back
    // as reg_text5, and reg_text6 comes back cut short.
    SetFixedText(first.reg_text2, "company");
    SetFixedText(first.reg_text6, "national text");
    first.card_kind = 3;
    first.cert_type = 94;
    Write(first);
    ID_LOG_RECORD second = MakeEvent(kEventLogOn, "123", "10.0.0.2");
    SetFixedText(second.event_time, "2026-01-02 04:00:00");
    Write(second);

    auto written = WrittenRecords();
    ASSERT_EQ(written.size(), 3u);
    const ID_LOG_RECORD& left = written[1];
    // The leave record is kEventMachineLeft with the switch off and kEventLogOff with it on.
    EXPECT_EQ(left.event_kind, logoff_kind_switch ? kEventLogOff : kEventMachineLeft);
    EXPECT_EQ(+left.client_ip, testing::Ipv4("10.0.0.1"));
    EXPECT_EQ(FixedText(left.machine_name), "PC-A");
    EXPECT_EQ(FixedText(left.card_number), "0000000123");
    EXPECT_EQ(FixedText(left.user_name), "\xd5\xc5\xc8\xfd");
    EXPECT_EQ(FixedText(left.cert_number), "110101199001011234");
    EXPECT_EQ(+left.cert_type, 94);
    EXPECT_EQ(+left.card_kind, 3);
    EXPECT_EQ(FixedText(left.reg_text5), "company");
    EXPECT_EQ(FixedText(left.reg_text6), "nationa");  // as the online entry holds it
    // The leave record takes its time from the new log-on and its online_value from the first
    // log-on's time.
    EXPECT_EQ(FixedText(left.event_time), "2026-01-02 04:00:00");
    EXPECT_EQ(+left.online_value, ParseTimeText("2026-01-02 03:04:05", 19));
    EXPECT_EQ(written[2].event_kind, kEventLogOn);
    EXPECT_EQ(+written[2].client_ip, testing::Ipv4("10.0.0.2"));
    const ONLINE_USER_ENTRY* entry = tessel_find_user("0000000123");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->ip, "10.0.0.2");
    // A single online entry remains, now at the new address.
    EXPECT_EQ(tessel_online_count(), 1);
  }
  EXPECT_TRUE(view_.dialogs().empty());  // the tip switch is off
}

TEST_F(NewLogTest, MovedCardShowsTheTipWhenAsked) {
  config().machine_change_tip = 1;
  std::string shown;
  int ticks = 0;
  // The queued handler reads the tip text, then ticks the tip timer until the dialog ends. The cap
  // of 100 ticks keeps a dialog that never ends from hanging the test.
  view_.QueueDialog([&](ui::ScriptedDialog& dialog) {
    shown = dialog.GetItemText(kTipTextItem);
    while (!dialog.ended() && ticks < 100) ticks += dialog.Tick(kTipTimer) ? 1 : 0;
  });
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.1"));
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.2"));
  // The tip is shown on an event thread, so the test waits before reading shown and ticks.
  ASSERT_TRUE(testing::WaitForEventThreads());
  EXPECT_EQ(view_.dialogs(), std::vector<int>{kTipTemplate});
  // 卡号:0000000123 从机器10.0.0.1换到10.0.0.2
  EXPECT_EQ(shown,
            "\xbf\xa8\xba\xc5:0000000123 \xb4\xd3\xbb\xfa\xc6\xf7"
            "10.0.0.1\xbb\xbb\xb5\xbd"
            "10.0.0.2");
  // The dialog must close on its own after eleven timer ticks.
  EXPECT_EQ(ticks, 11);
}

// The card database's rows (see localdb_fixtures.h).
constexpr char kCompany[] =
    "\xb2\xe2\xca\xd4\xbf\xc6\xbc\xbc\xd3\xd0\xcf\xde\xb9\xab\xcb\xbe";  // 测试科技有限公司
constexpr char kTemporaryCompany[] = "\xc1\xd9\xca\xb1\xb5\xa5\xce\xbb";  // 临时单位

// An event whose holder fields are the host's own, to tell them from the
// database's.
ID_LOG_RECORD HostFilledEvent(const char* card) {
  // Every holder field gets a "host" value, so each written field shows whether the database
  // lookup replaced it.
  ID_LOG_RECORD record = MakeEvent(kEventLogOn, card, "10.0.0.5");
  SetFixedText(record.user_name, "host name");
  SetFixedText(record.cert_number, "host cert");
  record.cert_type = 55;
  SetFixedText(record.reg_text1, "host 1");
  SetFixedText(record.reg_text2, "host 2");
  SetFixedText(record.reg_text5, "host 5");
  SetFixedText(record.reg_text6, "host 6");
  return record;
}

// With the database file present and card_lookup_switch2 on, a card from UserInfo gets card_kind 1
// and that row's holder fields. A card from TempUserInfo gets card_kind 3 and its fields. An
// unknown card keeps the host's values.
TEST_F(NewLogTest, CardLookupCompletesTheHolderFields) {
  ASSERT_TRUE(testing::WriteCardDatabase(site_.host_dir() + "/QELCard.mdb"));
  auto registration = testing::MakeRegistrationWindow();
  config().card_lookup_switch2 = 1;
  Write(HostFilledEvent("123"));  // UserInfo
  Write(HostFilledEvent("789"));  // TempUserInfo
  Write(HostFilledEvent("111"));  // nowhere
  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 3u);

  EXPECT_EQ(+written[0].card_kind, 1);
  EXPECT_EQ(FixedText(written[0].user_name), "\xd5\xc5\xc8\xfd");  // 张三
  EXPECT_EQ(FixedText(written[0].cert_number), "110101199001011234");
  EXPECT_EQ(+written[0].cert_type, 11);
  // reg_text1, reg_text2 and reg_text5 all receive the company text, while reg_text6 keeps the
  // host's value.
  for (const auto* text : {written[0].reg_text1, written[0].reg_text2, written[0].reg_text5}) {
    EXPECT_STREQ(text, kCompany);
  }
  EXPECT_EQ(FixedText(written[0].reg_text6), "host 6");

  EXPECT_EQ(+written[1].card_kind, 3);
  EXPECT_EQ(FixedText(written[1].user_name), "\xcd\xf5\xce\xe5");  // 王五
  EXPECT_EQ(+written[1].cert_type, 90);
  EXPECT_EQ(FixedText(written[1].reg_text5), kTemporaryCompany);

  // Not found: the host's fields stay.
  EXPECT_EQ(FixedText(written[2].user_name), "host name");
  EXPECT_EQ(FixedText(written[2].cert_number), "host cert");
  EXPECT_EQ(+written[2].cert_type, 55);
  EXPECT_EQ(FixedText(written[2].reg_text1), "host 1");
  EXPECT_EQ(+written[2].card_kind, 1);

  // Only the temporary card's log-on tells the registration window, with a
  // card row of its own.
  auto messages = registration->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].data_kind, 2037u);
  // The 2037 message is exactly one CardRow, copied out byte for byte before its fields are
  // checked.
  ASSERT_EQ(messages[0].data.size(), sizeof(CardRow));
  CardRow row;
  std::memcpy(&row, messages[0].data.data(), sizeof(row));
  EXPECT_STREQ(row.id_num, "0000000789");
  EXPECT_STREQ(row.id_usernum, "0000000789");
  EXPECT_STREQ(row.id_name, "\xcd\xf5\xce\xe5");
  EXPECT_STREQ(row.id_key, "123");
  EXPECT_EQ(row.id_sex, 1);
  EXPECT_STREQ(row.id_cardkind, "90");
  EXPECT_STREQ(row.id_idcard, "330103197707077777");
  EXPECT_STREQ(row.id_workcompany, kTemporaryCompany);
  // id_nationname comes from the host's reg_text6, not from the database.
  EXPECT_STREQ(row.id_nationname, "host 6");
  EXPECT_STREQ(row.id_born, "2006-10-10");
  EXPECT_STREQ(row.id_begintime, "2006-10-10");
  EXPECT_STREQ(row.id_validtime, "2006-10-10");
  EXPECT_STREQ(row.id_barname, "\xc1\xd9\xca\xb1\xbf\xa8\xbb\xbb\xbb\xfa");  // 临时卡换机
  EXPECT_STREQ(row.id_barid, "2006101012");
  EXPECT_STREQ(row.id_police, "");
  EXPECT_EQ(row.id_userinfokind, 0);
}

// A user name containing "*" triggers the lookup even with both lookup switches at their defaults.
// A name without it is kept as the host sent it.
TEST_F(NewLogTest, MaskedUserNameAsksTheDatabaseEvenWithTheSwitchesOff) {
  ASSERT_TRUE(testing::WriteCardDatabase(site_.host_dir() + "/QELCard.mdb"));
  ID_LOG_RECORD masked = HostFilledEvent("123");
  SetFixedText(masked.user_name, "**");
  Write(masked);
  Write(HostFilledEvent("456"));  // no "*": not looked up
  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(FixedText(written[0].user_name), "\xd5\xc5\xc8\xfd");
  EXPECT_EQ(FixedText(written[1].user_name), "host name");
}

// The switch is on but no QELCard.mdb exists. The fields take the same defaults as an empty name:
// kUnknownUser, type 99 and the machine name as certificate number. reg_text1 and reg_text5 are
// emptied, and reg_text6 is kept.
TEST_F(NewLogTest, WithoutADatabaseTheLookupLeavesTheDefaults) {
  config().card_lookup_switch1 = 1;
  Write(HostFilledEvent("123"));
  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(FixedText(written[0].user_name), kUnknownUser);
  EXPECT_EQ(+written[0].cert_type, 99);
  EXPECT_EQ(FixedText(written[0].cert_number), "PC01");
  EXPECT_EQ(FixedText(written[0].reg_text1), "");
  EXPECT_EQ(FixedText(written[0].reg_text5), "");
  EXPECT_EQ(FixedText(written[0].reg_text6), "host 6");
}

TEST_F(NewLogTest, BadRecordsStayWithinTheirFields) {
  auto citizen = testing::MakeCitizenIdWindow();
  config().citizen_id_entry = 1;
  // Every text fills its field without a terminator.
  ID_LOG_RECORD full{};
  // Filling the whole record with 'A' leaves every text field without a terminator.
  std::memset(&full, 'A', sizeof(full));
  full.client_ip = testing::Ipv4("10.0.0.9");
  std::memset(full.card_number, '9', sizeof(full.card_number));
  full.event_kind = kEventLogOn;
  full.cert_type = 11;
  // No address, no machine name, an unknown event kind.
  ID_LOG_RECORD empty = MakeEvent(9, "5", "0.0.0.0");
  SetFixedText(empty.machine_name, "");
  // Bytes that no host would send.
  ID_LOG_RECORD garbage;
  // garbage is all 0xFF bytes, so every field, the event kind included, holds its largest value.
  std::memset(&garbage, 0xFF, sizeof(garbage));
  for (const auto& r : {full, empty, garbage}) Write(r);

  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(std::string(written[0].card_number, 30), std::string(30, '9'));
  // The unterminated machine name is still cut to ten characters.
  EXPECT_EQ(FixedText(written[0].machine_name), "AAAAAAAAAA");
  EXPECT_EQ(std::string(written[0].user_name, 30), std::string(30, 'A'));
  EXPECT_EQ(written[0].event_kind, kEventLogOn);
  // The unterminated run of 'A' in the time field is replaced by the current time, which parses to
  // a nonzero value.
  EXPECT_NE(ParseTimeText(written[0].event_time, 19), 0);  // stamped now
  const ONLINE_USER_ENTRY* entry = tessel_find_user(std::string(30, '9').c_str());
  ASSERT_NE(entry, nullptr);
  // The online list is found by the full 30-digit number but stores only 18 of its digits.
  EXPECT_STREQ(entry->card_number, std::string(18, '9').c_str());

  EXPECT_EQ(+written[1].client_ip, 0u);
  // With address 0, the machine name made from the address's digits is "0000".
  EXPECT_EQ(FixedText(written[1].machine_name), "0000");
  EXPECT_EQ(written[1].event_kind, 9);
  EXPECT_EQ(FixedText(written[1].card_number), "0000000005");

  EXPECT_EQ(written[2].event_kind, 0xFF);
  // Even the all-0xFF machine name is cut with a terminator at index 10.
  EXPECT_EQ(written[2].machine_name[10], '\0');

  auto messages = citizen->messages();
  ASSERT_EQ(messages.size(), 3u);
  // The citizen-ID message holds the card number cut to 19 characters plus a terminator in its
  // first 20 bytes.
  EXPECT_EQ(messages[0].data.substr(0, 20), std::string(19, '9') + '\0');
  EXPECT_EQ(messages[1].data[20], 2);  // an unknown kind counts as "other"
}

// Four threads write 25 log-ons each through the export at once. All 100 must be written and
// online, so concurrent callers lose no event.
TEST_F(NewLogTest, ManyCallersAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        // Cards 1000000000 + t*100 + i and addresses 10.2.t.(i+1) are distinct for every t below 4
        // and i below 25.
        const std::string card = std::to_string(1000000000 + t * 100 + i);
        const std::string ip = "10.2." + std::to_string(t) + "." + std::to_string(i + 1);
        ID_LOG_RECORD record = MakeEvent(kEventLogOn, card.c_str(), ip.c_str());
        EXPECT_EQ(QelWriteNewLog(&record), 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(WrittenRecords().size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(tessel_online_count(), kThreads * kEach);
}

// The audit bridge runs only when audit_interface is set, and it receives the record before the
// pipeline cuts or fills it.
TEST_F(NewLogTest, AuditInterfaceGetsTheRecordAsTheHostSentIt) {
  ASSERT_TRUE(testing::InstallFakeModule("fake_audit_interface.so",
                                         site_.host_dir() + "/AuditInterface.so"));
  ID_LOG_RECORD record = MakeEvent(kEventLogOn, "123", "10.0.0.5");
  SetFixedText(record.machine_name, "ABCDEFGHIJKLMN");
  // With an empty user name the pipeline would write kUnknownUser, so an empty text at the module
  // proves it saw the raw record.
  SetFixedText(record.user_name, "");
  Write(record);  // the switch is off
  ASSERT_TRUE(testing::WaitForEventThreads());
  // With the switch off, the fake records nothing, not even a load.
  EXPECT_TRUE(testing::FakeModuleCalls("audit").empty());

  config().audit_interface = 1;
  record.event_kind = kEventLogOff;
  Write(record);
  ASSERT_TRUE(testing::WaitForEventThreads());
  auto calls = testing::FakeModuleCalls("audit");
  ASSERT_EQ(calls.size(), 5u);
  // Neither cut nor completed: the bridge starts before the pipeline.
  EXPECT_EQ(calls[2], (std::vector<std::string>{"UserLogout", "11", "110101199001011234", "",
                                                "ABCDEFGHIJKLMN"}));
  // The pipeline's own written record still has the machine name cut to ten characters.
  EXPECT_EQ(FixedText(WrittenRecords().back().machine_name), "ABCDEFGHIJ");
}

TEST_F(NewLogTest, JubaoGetsTheNormalisedEvent) {
  // The test body runs only where RunInChildWithLibrary returns true; otherwise the test returns
  // at once.
  if (!testing::RunInChildWithLibrary("fake_jubao.so", "jubaointerface.so")) return;
  std::vector<std::string> trace;
  std::mutex mu;
  // The captured lines must include the report for the event sent while the switch was off.
  platform::SetDebugOutputHook([&](std::string_view line) {
    std::lock_guard<std::mutex> lock(mu);
    trace.emplace_back(line);
  });
  Write(MakeEvent(kEventLogOff, "123", "10.0.0.5"));  // the switch is off
  config().jubao = 1;
  ID_LOG_RECORD record = MakeEvent(kEventLogOn, "123", "10.0.0.5");
  SetFixedText(record.machine_name, "ABCDEFGHIJKLMN");
  Write(record);
  platform::SetDebugOutputHook(nullptr);

  std::vector<std::string> sent;
  for (const auto& call : testing::FakeModuleCalls("jubao")) {
    if (call[0] == "sendmsg") sent.push_back(call[1]);
  }
  // Only the second event reaches sendmsg. Its XML carries the padded card id and the
  // ten-character machine name, so the pipeline normalised the record first.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0],
            "<?xml version=\"1.0\" encoding=\"GB2312\"?><root><cardid>0000000123</cardid>"
            "<cardnumber>110101199001011234</cardnumber><machinename>ABCDEFGHIJ</machinename>"
            "<state>8881</state><username>\xd5\xc5\xc8\xfd</username><usertype>1</usertype>"
            "</root>");
  // 配置没有打开, for the event sent while the switch was off.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0],
            "CJubaoRealNameOpt::Initailize\xc5\xe4\xd6\xc3\xc3\xbb\xd3\xd0\xb4\xf2\xbf\xaa");
}

// 上网卡号(0000000123)未刷卡激活,上机IP为：10.0.0.5。\n公安机关提醒你，请勿绕开上网实名登记!
const std::string kWarning =
    "\xc9\xcf\xcd\xf8\xbf\xa8\xba\xc5(0000000123)\xce\xb4\xcb\xa2\xbf\xa8\xbc\xa4\xbb\xee,"
    "\xc9\xcf\xbb\xfaIP\xce\xaa\xa3\xba"
    "10.0.0.5\xa1\xa3\n\xb9\xab\xb0\xb2\xbb\xfa\xb9\xd8"
    "\xcc\xe1\xd0\xd1\xc4\xe3\xa3\xac\xc7\xeb\xce\xf0\xc8\xc6\xbf\xaa\xc9\xcf\xcd\xf8\xca\xb5\xc3"
    "\xfb\xb5\xc7\xbc\xc7!";

// With unactivated_card_warning on, a log-on for a card never activated is written with
// unactivated_warning 1 and sets the warning mark on its online entry. It also shows one OK
// message box with kWarning and sends a 268-byte message to the net110 window.
TEST_F(NewLogTest, UnactivatedCardRaisesTheWarning) {
  auto net110 = testing::MakeNet110Window();
  config().unactivated_card_warning = 1;
  Write(MakeEvent(kEventLogOn, "123", "10.0.0.5"));
  ASSERT_TRUE(testing::WaitForEventThreads());

  auto written = WrittenRecords();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].unactivated_warning, 1);
  EXPECT_EQ(tessel_find_user("0000000123")->warning, 1);
  auto boxes = view_.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kWarning);
  EXPECT_EQ(boxes[0].buttons, ui::Buttons::kOk);
  auto messages = net110->messages();
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_EQ(messages[0].data.size(), 268u);
  uint32_t a, b;
  // Bytes 4 and 8 both hold the address. The warning text with its terminator starts at byte 12.
  std::memcpy(&a, messages[0].data.data() + 4, 4);
  std::memcpy(&b, messages[0].data.data() + 8, 4);
  EXPECT_EQ(a, testing::Ipv4("10.0.0.5"));
  EXPECT_EQ(b, a);
  EXPECT_EQ(messages[0].data.substr(12, kWarning.size() + 1), kWarning + '\0');
}

TEST_F(NewLogTest, WarningDependsOnActivationSwitchAndRegistrationGate) {
  struct Case {
    bool activated;
    uint8_t warning_switch;
    uint8_t gate;
    uint32_t registration_type;  // 0: none stored
    bool warned;
  };
  // Per the rows, a warning comes only when the card is not activated and the switch is on, and
  // then only if the gate is 0 or the stored registry value is 1.
  const Case cases[] = {
      {true, 1, 0, 0, false},  {false, 0, 0, 0, false}, {false, 1, 0, 0, true},
      {false, 1, 3, 0, false}, {false, 1, 3, 2, false}, {false, 1, 3, 1, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    // Each case gets its own card, which stays unactivated unless the case activates it.
    const std::string card = std::to_string(1000000000 + index++);
    if (c.activated) {
      ASSERT_EQ(brantor_activate_card(card.c_str(), 1), 1);
    }
    config().unactivated_card_warning = c.warning_switch;
    config().registration_mode_gate = c.gate;
    // The registry value persists from case to case, so the "none stored" row has to precede the
    // rows that store 2 and 1.
    if (c.registration_type != 0) {
      platform::RegistryKey key;
      ASSERT_TRUE(key.Create(platform::RegistryHive::kLocalMachine, platform::kProductKey));
      ASSERT_TRUE(key.SetDword("dwKavenorType", c.registration_type));
    }
    const size_t boxes = view_.messages().size();
    Write(MakeEvent(kEventLogOn, card.c_str(), "10.0.0.5"));
    // The warning runs on an event thread, so the test waits before counting message boxes.
    ASSERT_TRUE(testing::WaitForEventThreads());
    EXPECT_EQ(WrittenRecords().back().unactivated_warning, c.warned ? 1 : 0);
    EXPECT_EQ(view_.messages().size() - boxes, c.warned ? 1u : 0u);
  }
}

// Message boxes that the headless view traced: "未刷卡" in each warning.
size_t TracedWarnings(const std::string& root) {
  std::string trace;
  platform::ReadFile(root + "/qelidlog.txt", &trace);
  const std::string mark = "\xce\xb4\xcb\xa2\xbf\xa8";
  size_t count = 0;
  // Resuming the search at at + 1 counts every occurrence of the mark in qelidlog.txt exactly
  // once.
  for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
    ++count;
  }
  return count;
}

// With warning_limit 3, a separate host process is spawned with the argument "5". It must exit
// normally with status 0, having written three records and sent and traced two warnings.
TEST_F(NewLogTest, TheWarningAtTheLimitEndsTheHost) {
  auto net110 = testing::MakeNet110Window();
  config().unactivated_card_warning = 1;
  config().warning_limit = 3;
  // The host is a process of its own, since the warning counter is the
  // process's; it reads the configuration from the file.
  ASSERT_TRUE(config_->Save(DefaultVersionConfigPath().c_str()));
  char count[] = "5";
  char* argv[] = {const_cast<char*>(OSTREL_WARNING_HOST), count, nullptr};
  pid_t pid = 0;
  // posix_spawn returns 0 on success, and waitpid then waits for the host to end before its
  // results are checked.
  ASSERT_EQ(posix_spawn(&pid, OSTREL_WARNING_HOST, nullptr, nullptr, argv, environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(net110->messages().size(), 2u);
  EXPECT_EQ(TracedWarnings(site_.root()), 2u);
  EXPECT_EQ(WrittenRecords().size(), 3u);
}

}  // namespace
}  // namespace ostrel
