// "qelkavenor logon" and "logoff": the host feeds events through the real
// library, which writes the log servers' copies, and appends each to the
// plain daily log that the upload reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fixed_text.h"
#include "base/time_text.h"
#include "fakes/relay/relay_fakes.h"
#include "platform/env.h"
#include "relay/relay_test_util.h"
#include "testing/child_process.h"
#include "testing/program_run.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

// Plain daily records are read through the shared WrittenRecords decoder, selected by
// kPlainDailyLog.
std::vector<ID_LOG_RECORD> PlainDailyRecords() { return testing::WrittenRecords(kPlainDailyLog); }

// Starts the host binary, with the library path placed ahead of the test's own arguments. It reads
// all output before waiting, optionally hands that output back, and returns the exit status.
int RunHost(const std::vector<std::string>& args, std::string* output = nullptr) {
  std::vector<std::string> argv = {OSTREL_QELKAVENOR_PATH, "--library", OSTREL_LIBRARY_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  testing::ChildProcess host(argv);
  std::string out = host.ReadAll();
  if (output != nullptr) *output = out;
  return host.Wait();
}

TEST(QelkavenorEventsTest, LogOnAndLogOffReachBothLogs) {
  testing::TempSite site;
  // Configuring one log server gives the library a server log whose file name WrittenRecords can
  // derive.
  testing::ConfigureOneLogServer(site.host_dir());
  auto registration = testing::MakeRegistrationWindow();

  std::string output;
  ASSERT_EQ(
      RunHost({"logon", "123", "10.0.0.5", "--machine", "PC05", "--user", "张三", "--cert-number",
               "110101199001011234", "--cert-type", "11", "--time", "2026-01-02 03:04:05"},
              &output),
      0);
  // The host prints one line for each accepted event, and a log-on is event 1.
  EXPECT_EQ(output, "logon 123 at 10.0.0.5 (event 1)\n");
  ASSERT_EQ(RunHost({"logoff", "123", "10.0.0.5", "--machine", "PC05"}), 0);
  // A log-off with --left is written as event kind 2, and a plain log-off as kind 0.
  ASSERT_EQ(RunHost({"logoff", "456", "10.0.0.6", "--left"}), 0);

  // The library's copies are normalised; the host's own keep what it built.
  auto normalised = testing::WrittenRecords();
  auto plain = PlainDailyRecords();
  // Three events give three records in each log. The library pads the card to ten digits ("123"
  // becomes "0000000123"), while the plain copy keeps "123".
  ASSERT_EQ(normalised.size(), 3u);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(FixedText(normalised[0].card_number), "0000000123");
  EXPECT_EQ(FixedText(plain[0].card_number), "123");
  // These are the fields on which both copies agree.
  for (const auto& records : {normalised, plain}) {
    EXPECT_EQ(records[0].event_kind, 1);
    EXPECT_EQ(+records[0].client_ip, testing::Ipv4("10.0.0.5"));
    EXPECT_EQ(FixedText(records[0].user_name), "\xd5\xc5\xc8\xfd");  // 张三, as GBK
    EXPECT_EQ(FixedText(records[0].event_time), "2026-01-02 03:04:05");
    EXPECT_EQ(+records[0].cert_type, 11);
    EXPECT_EQ(records[1].event_kind, 0);
    EXPECT_EQ(records[2].event_kind, 2);
  }
  // The log-off carries the log-on time that the online list kept.
  EXPECT_EQ(+normalised[1].online_value, ParseTimeText("2026-01-02 03:04:05", 19));
  EXPECT_EQ(+plain[1].online_value, 0);

  auto messages = registration->messages();
  ASSERT_EQ(messages.size(), 1u);
  // Only card 123's plain log-off reaches the registration window. The --left log-off of card 456
  // sends nothing there.
  EXPECT_EQ(messages[0].data, "123");
}

TEST(QelkavenorEventsTest, BadArgumentsWriteNothing) {
  testing::TempSite site;
  testing::ConfigureOneLogServer(site.host_dir());
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"logon"},
                                             {"logon", "123"},
                                             {"logon", "123", "10.0.0.300"},
                                             {"logoff", "123", "10.0.0.5", "--machine"},
                                             {"logon", "123", "10.0.0.5", "--x", "1"}}) {
    // Each of these exits with status 2: a missing card or address, an octet above 255, an option
    // without a value, or an unknown option.
    EXPECT_EQ(RunHost(args), 2) << args.size();
  }
  EXPECT_TRUE(testing::WrittenRecords().empty());
  EXPECT_TRUE(PlainDailyRecords().empty());
}

// Like RunHost, but returns the status and output together and can add environment variables, such
// as GCONV_PATH below.
testing::ProgramRun RunHostWith(const std::vector<std::string>& args,
                                const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::string> argv = {OSTREL_QELKAVENOR_PATH, "--library", OSTREL_LIBRARY_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProgram(argv, env);
}

// A value that does not fit its field is refused by name, not cut: a cut
// card number is another card's, a cut name another person's.
TEST(QelkavenorEventsTest, ValuesThatDoNotFitAreRefusedByName) {
  testing::TempSite site;
  testing::ConfigureOneLogServer(site.host_dir());
  const std::string ip = "10.0.0.5";
  // Each case pairs the arguments with a fragment of the expected message. The 120000-character
  // card checks that a huge value is refused with output under 300 bytes.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"logon", std::string(120000, '1'), ip}, "logon: CARD: at most 29 characters"},
      {{"logoff", std::string(30, '1'), ip}, "logoff: CARD: at most 29 characters"},
      {{"logon", "123", "10.0.0.300"}, "logon: IP: a dotted IPv4 address"},
      {{"logon", "123", ip, "--machine", "PC-12345678"}, "--machine: at most 10 characters"},
      {{"logon", "123", ip, "--user", std::string(30, 'u')}, "--user: at most 29 characters"},
      {{"logon", "123", ip, "--user", "x😀"}, "--user: has characters that GBK cannot hold"},
      {{"logon", "123", ip, "--cert-number", std::string(30, '1')},
       "--cert-number: at most 29 characters"},
      {{"logon", "123", ip, "--cert-type", "11x"}, "--cert-type: a number from"},
      {{"logon", "123", ip, "--card-kind", "99999999999"}, "--card-kind: a number from"},
      {{"logon", "123", ip, "--company", std::string(50, 'c')}, "--company: at most 49 characters"},
      {{"logon", "123", ip, "--reg6", std::string(25, 'r')}, "--reg6: at most 24 characters"},
      {{"logon", "123", ip, "--time", "2026-01-02 03:04:05x"}, "--time: the form"},
      {{"logon", "123", ip, "--time", "yesterday"}, "--time: the form"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const testing::ProgramRun run = RunHostWith(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output.substr(0, 300);
    EXPECT_LT(run.output.size(), 300u) << "the value is not echoed back";
  }
  EXPECT_TRUE(testing::WrittenRecords().empty());
  EXPECT_TRUE(PlainDailyRecords().empty());

  // What just fits is taken whole, in both logs.
  const testing::ProgramRun fits =
      RunHostWith({"logon", std::string(29, '1'), ip, "--machine", "PC-1234567"});
  ASSERT_EQ(fits.status, 0) << fits.output;
  ASSERT_EQ(PlainDailyRecords().size(), 1u);
  EXPECT_EQ(FixedText(PlainDailyRecords()[0].card_number), std::string(29, '1'));
  EXPECT_EQ(FixedText(PlainDailyRecords()[0].machine_name), "PC-1234567");
}

// Without a working GBK converter the event cannot be recorded: it used to
// be written with an empty card number and name, which the upload skips.
TEST(QelkavenorEventsTest, AConverterThatCannotLoadWritesNothing) {
  testing::TempSite site;
  testing::ConfigureOneLogServer(site.host_dir());
  // GCONV_PATH points at a converter directory that cannot load, so GBK conversion fails. The run
  // must exit nonzero, name the card, and leave both logs empty.
  testing::MakeBrokenGbkConverter(site.dir() + "/gconv");
  const testing::ProgramRun run = RunHostWith({"logon", "0000012345", "10.0.0.5", "--user", "张三"},
                                              {{"GCONV_PATH", site.dir() + "/gconv"}});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("logon: CARD: cannot be converted to GBK"), std::string::npos)
      << run.output;
  EXPECT_TRUE(testing::WrittenRecords().empty());
  EXPECT_TRUE(PlainDailyRecords().empty());
}

}  // namespace
}  // namespace ostrel
