// The older build's audit-server address dialog through the scripted view,
// against hwaudit-sim: the address goes to the product key, and a failed
// query ends a dialog opened with an address already in use.
#include "dialogs/older_audit_ip_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "hwaudit/audit_client.h"
#include "hwaudit/older_audit.h"
#include "platform/registry.h"
#include "testing/hwaudit_sim.h"
#include "testing/scripted_view.h"
#include "testing/temp_site.h"
#include "text/dialogs_audit_ip_texts.h"

namespace ostrel {
namespace {

using testing::HwAuditSim;

constexpr int kTimeoutMs = 500;

std::string Value(const char* name) {
  platform::RegistryKey key;
  std::string value;
  if (!key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey) ||
      !key.GetString(name, &value)) {
    return "(none)";
  }
  return value;
}

class OlderAuditIpDialogTest : public ::testing::Test {
 protected:
  OlderAuditIpDialogTest() { ui::SetView(&view_); }
  ~OlderAuditIpDialogTest() override { ui::SetView(nullptr); }

  // The operator types the address and port and presses OK; whether the
  // dialog was still open after.
  int Run(const std::string& preset, const std::string& address, const std::string& port,
          bool* still_open = nullptr) {
    view_.QueueDialog([&](ui::ScriptedDialog& d) {
      d.Type(kAuditIpAddressItem, address);
      d.Type(kAuditIpPortItem, port);
      d.Press(ui::kIdOk);
      if (still_open != nullptr) *still_open = !d.ended();
    });
    return COlderAuditIPDlg(preset, kTimeoutMs).DoModal();
  }

  testing::TempSite site_;
  ui::ScriptedView view_;
};

TEST_F(OlderAuditIpDialogTest, OpensWithThePresetAddressAndAlwaysPort8998) {
  for (const char* preset : {"", "10.2.3.4"}) {
    std::string ip, port;
    view_.QueueDialog([&](ui::ScriptedDialog& d) {
      ip = d.GetItemText(kAuditIpAddressItem);
      port = d.GetItemText(kAuditIpPortItem);
    });
    EXPECT_EQ(ui::kIdCancel, COlderAuditIPDlg(preset).DoModal());
    EXPECT_EQ(preset, ip);
    EXPECT_EQ("8998", port);
  }
}

TEST_F(OlderAuditIpDialogTest, AConfirmedIdentityStoresTheAddressInTheProductKey) {
  HwAuditSim sim;
  view_.QueueAnswer(ui::kIdYes);
  EXPECT_EQ(ui::kIdOk, Run("", "127.0.0.1", std::to_string(sim.port())));
  EXPECT_EQ("127.0.0.1", Value(kAuditServerValue));
  EXPECT_EQ(std::to_string(sim.port()), Value(kAuditPortValue));
  EXPECT_TRUE(sim.WaitFor("] identity", 1));
}

TEST_F(OlderAuditIpDialogTest, AFailedQueryEndsWithOkOnlyWhenAnAddressWasPreset) {
  HwAuditSim sim({"--answer", "identity=close"});
  const std::string port = std::to_string(sim.port());
  bool open = false;
  EXPECT_EQ(ui::kIdCancel, Run("", "127.0.0.1", port, &open));
  EXPECT_TRUE(open) << "without an address the operator must enter one";
  EXPECT_EQ(ui::kIdOk, Run("10.0.0.9", "127.0.0.1", port, &open));
  EXPECT_FALSE(open);
  EXPECT_EQ(text::kAuditIpQueryFailed, view_.messages().back().text);
  EXPECT_EQ("(none)", Value(kAuditServerValue)) << "nothing is stored";
}

TEST_F(OlderAuditIpDialogTest, StartUpAsksOnlyWithoutAServerOrWhenItCannotBeReached) {
  // No server: the dialog; cancelled, start-up gives up.
  EXPECT_FALSE(SettleOlderAuditServer(kTimeoutMs));
  // A server that answers: no dialog.
  HwAuditSim sim;
  platform::RegistryKey key;
  ASSERT_TRUE(key.Open(platform::RegistryHive::kLocalMachine, platform::kProductKey));
  ASSERT_TRUE(key.SetString(kAuditServerValue, "127.0.0.1"));
  ASSERT_TRUE(key.SetString(kAuditPortValue, std::to_string(sim.port())));
  std::string preset = "(no dialog)";
  view_.QueueDialog([&](ui::ScriptedDialog& d) { preset = d.GetItemText(kAuditIpAddressItem); });
  EXPECT_TRUE(SettleOlderAuditServer(kTimeoutMs));
  EXPECT_EQ("(no dialog)", preset);
  EXPECT_EQ(sim.port(), CurrentAuditTarget().port);
  // One that can't be reached: the dialog with its address; start-up goes on.
  sim.Kill();
  EXPECT_TRUE(SettleOlderAuditServer(kTimeoutMs));
  EXPECT_EQ("127.0.0.1", preset);
}

}  // namespace
}  // namespace ostrel
