// The AuditInterface bridge against the fake audit module in the host
// directory.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "fakes/relay/relay_fakes.h"
#include "platform/debug_output.h"
#include "relay/audit_interface_bridge.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using Calls = std::vector<std::vector<std::string>>;
using testing::FakeModuleCalls;

// Builds the record every audit test starts from. Only the three texts, cert_type and event_kind
// are set; the rest stays zero. The expectations below show the bridge passes these texts to the
// module unchanged.
ID_LOG_RECORD Event(uint8_t kind) {
  ID_LOG_RECORD record{};
  SetFixedText(record.cert_number, "110101199001011234");
  SetFixedText(record.user_name, "\xd5\xc5\xc8\xfd");  // 张三
  SetFixedText(record.machine_name, "PC01");
  record.cert_type = 11;
  record.event_kind = kind;
  return record;
}

// Fixture that collects every debug-output line into debug_ while a test runs. The hook is
// installed on construction and cleared on destruction, so lines from one test never land in
// another test's vector.
class AuditInterfaceTest : public ::testing::Test {
 protected:
  AuditInterfaceTest() {
    // The hook may run on whatever thread the bridge reports from, so each append takes mu_.
    platform::SetDebugOutputHook([this](std::string_view line) {
      std::lock_guard<std::mutex> lock(mu_);
      debug_.emplace_back(line);
    });
  }
  // Clearing the hook before mu_ and debug_ are destroyed keeps a late report from touching freed
  // members.
  ~AuditInterfaceTest() override { platform::SetDebugOutputHook(nullptr); }

  // Copies the named fake to AuditInterface.so in the site's host directory, where the bridge
  // looks. A failing ASSERT_TRUE here returns only from this helper, not from the calling test.
  void Install(const char* module) {
    ASSERT_TRUE(testing::InstallFakeModule(module, site_.host_dir() + "/AuditInterface.so"));
  }
  // Returns a copy taken under the lock, so callers can index it while the hook may still append.
  std::vector<std::string> debug() {
    std::lock_guard<std::mutex> lock(mu_);
    return debug_;
  }

  // site_ supplies the temporary host directory. stop_ is passed to every bridge run and stays
  // unraised unless a test raises it.
  testing::TempSite site_;
  StopSignal stop_;
  std::mutex mu_;
  std::vector<std::string> debug_;
};

// Exactly one slash joins the directory and the name, whether or not the directory ends in one:
// "/" gives "/AuditInterface.so", not "//AuditInterface.so".
TEST(AuditInterfacePathTest, OneSeparatorBeforeTheName) {
  EXPECT_EQ(AuditInterfacePath("/"), "/AuditInterface.so");
  EXPECT_EQ(AuditInterfacePath("/cafe"), "/cafe/AuditInterface.so");
  EXPECT_EQ(AuditInterfacePath("/cafe/"), "/cafe/AuditInterface.so");
}

// A log-on (kind 1) must yield load, Init, UserLogon, UnInit and unload, in that order, all within
// the single bridge call.
TEST_F(AuditInterfaceTest, LogOnIsReportedBetweenInitAndUnInitAndTheModuleUnloaded) {
  Install("fake_audit_interface.so");
  RunAuditInterfaceBridge(Event(1), stop_);
  // Init receives the local address text, which must fit in 16 bytes, followed by the port text
  // "7834".
  const std::string ip = LocalIpText();
  EXPECT_LE(ip.size(), 16u);
  // "ptr" records that UserLogon got a pointer as its last argument; the UserLogout call below has
  // no such argument.
  EXPECT_EQ(FakeModuleCalls("audit"),
            (Calls{{"load"},
                   {"Init", ip, "7834"},
                   {"UserLogon", "11", "110101199001011234", "\xd5\xc5\xc8\xfd", "PC01", "ptr"},
                   {"UnInit"},
                   {"unload"}}));
  // 调用UserLogon返回结果值：111 (the fake answers 100 + the type)
  EXPECT_EQ(debug(), std::vector<std::string>{"\xb5\xf7\xd3\xc3UserLogon\xb7\xb5\xbb\xd8\xbd\xe1"
                                              "\xb9\xfb\xd6\xb5\xa3\xba"
                                              "111"});
}

TEST_F(AuditInterfaceTest, EveryOtherEventIsALogOut) {
  Install("fake_audit_interface.so");
  // cert_type is set to the kind, so each UserLogout call can be told apart by its type argument.
  for (uint8_t kind : {0, 2, 7}) {
    ID_LOG_RECORD record = Event(kind);
    record.cert_type = kind;
    RunAuditInterfaceBridge(record, stop_);
  }
  Calls logouts;
  for (const auto& call : FakeModuleCalls("audit")) {
    if (call[0] == "UserLogout") logouts.push_back(call);
    EXPECT_NE(call[0], "UserLogon");
  }
  // Three events give three UserLogout calls. logouts[1] belongs to kind 2, so its type argument
  // is "2".
  ASSERT_EQ(logouts.size(), 3u);
  EXPECT_EQ(logouts[1], (std::vector<std::string>{"UserLogout", "2", "110101199001011234",
                                                  "\xd5\xc5\xc8\xfd", "PC01"}));
  ASSERT_EQ(debug().size(), 3u);
  // The third event has type 7, and the last debug line must end with the value reported for it.
  EXPECT_EQ(debug()[2].substr(debug()[2].size() - 3), "207");
  // Loaded and unloaded once per event.
  size_t loads = 0;
  // One "load" per event shows the module is loaded and unloaded around each call rather than kept
  // between events.
  for (const auto& call : FakeModuleCalls("audit")) loads += call[0] == "load" ? 1 : 0;
  EXPECT_EQ(loads, 3u);
}

// Each text field is filled to its full 30 bytes with no terminator. The module must receive
// exactly 30 characters, so the bridge stops at each field's end instead of reading into the next
// field.
TEST_F(AuditInterfaceTest, FullFieldsAreCutAtTheirEnd) {
  Install("fake_audit_interface.so");
  ID_LOG_RECORD record = Event(1);
  std::memset(record.cert_number, 'C', sizeof(record.cert_number));
  std::memset(record.user_name, 'U', sizeof(record.user_name));
  std::memset(record.machine_name, 'M', sizeof(record.machine_name));
  RunAuditInterfaceBridge(record, stop_);
  auto calls = FakeModuleCalls("audit");
  // Five calls show the unterminated texts did not break the usual load-to-unload sequence.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[2],
            (std::vector<std::string>{"UserLogon", "11", std::string(30, 'C'), std::string(30, 'U'),
                                      std::string(30, 'M'), "ptr"}));
}

TEST_F(AuditInterfaceTest, MissingModuleOrEntriesAreSkipped) {
  RunAuditInterfaceBridge(Event(1), stop_);  // no module at all
  EXPECT_TRUE(FakeModuleCalls("audit").empty());

  // Without UnInit the event is still reported.
  Install("fake_audit_interface_no_uninit.so");
  // Without UnInit the sequence is load, Init, UserLogout, unload: four calls, with the unload
  // directly after the event.
  RunAuditInterfaceBridge(Event(0), stop_);
  auto calls = FakeModuleCalls("audit");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1][0], "Init");
  EXPECT_EQ(calls[2][0], "UserLogout");
  EXPECT_EQ(calls[3][0], "unload");

  // A module without Init, and a file that is no module, are not used.
  for (const char* module : {"fake_jubao.so", "not a module"}) {
    // The module name tags any failure, since both cases share the same expectations.
    SCOPED_TRACE(module);
    if (std::string(module) == "fake_jubao.so") {
      Install(module);
    } else {
      // Writes plain text over the module path, leaving a file that exists but cannot be loaded.
      std::ofstream(site_.host_dir() + "/AuditInterface.so") << module;
    }
    // Comparing with the count before the run shows this run added nothing, whatever earlier steps
    // logged.
    size_t before = FakeModuleCalls("audit").size();
    RunAuditInterfaceBridge(Event(1), stop_);
    EXPECT_EQ(FakeModuleCalls("audit").size(), before);
  }
  EXPECT_EQ(debug().size(), 1u);  // the one UserLogout above
}

// The stop signal is already raised, so the bridge returns before loading and the fake records not
// even "load".
TEST_F(AuditInterfaceTest, NothingIsLoadedOnceStopped) {
  Install("fake_audit_interface.so");
  stop_.Raise();
  RunAuditInterfaceBridge(Event(1), stop_);
  EXPECT_TRUE(FakeModuleCalls("audit").empty());
}

}  // namespace
}  // namespace ostrel
