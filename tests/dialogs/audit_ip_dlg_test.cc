// The audit-server address dialog through the scripted view, asking a real
// hwaudit-sim for the cafe's identity.
#include "dialogs/audit_ip_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "centre/ipport_config.h"
#include "dialogs/dialog_text.h"
#include "hwaudit/audit_client.h"
#include "ostrel/ostrel.h"
#include "testing/hwaudit_sim.h"
#include "testing/scripted_view.h"
#include "testing/temp_site.h"
#include "text/dialogs_audit_ip_texts.h"

namespace ostrel {
namespace {

using testing::HwAuditSim;

// Passed to the CAuditIPDlg constructor for dialog_; the default-constructed dialogs in the first
// test do not get it.
constexpr int kTimeoutMs = 500;

struct Stored {
  std::string ip;
  int port;
};

// Reads back through a new CIpPortConfig each time, apart from any object the dialog holds, so
// checks see what was stored.
Stored StoredAddress() {
  CIpPortConfig config;
  char ip[32] = {};
  config.GetAuditIp(ip, sizeof ip);
  return {ip, config.GetAuditPort()};
}

// Seeds the stored address and port before a dialog opens, to check what it shows at start.
void Store(const char* ip, int port) {
  CIpPortConfig config;
  config.SetAuditIp(ip);
  config.SetAuditPort(port);
}

class AuditIpDialogTest : public ::testing::Test {
 protected:
  // The scripted view stands in for every dialog and message box while the fixture lives; the
  // destructor clears it so later tests do not reach this destroyed view.
  AuditIpDialogTest() { ui::SetView(&view_); }
  ~AuditIpDialogTest() override { ui::SetView(nullptr); }

  // Runs the dialog: the operator types the address and port and presses
  // OK; `then` runs after.
  int Run(const std::string& address, const std::string& port,
          const std::function<void(ui::ScriptedDialog&)>& then = {}) {
    // Queued before DoModal so the script runs once the dialog opens; the by-reference captures
    // stay valid because DoModal returns inside this call.
    view_.QueueDialog([&](ui::ScriptedDialog& d) {
      d.Type(kAuditIpAddressItem, address);
      d.Type(kAuditIpPortItem, port);
      d.Press(ui::kIdOk);
      if (then) then(d);
    });
    return dialog_.DoModal();
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const ui::Message& m : view_.messages()) texts.push_back(m.text);
    return texts;
  }

  testing::TempSite site_;
  ui::ScriptedView view_;
  CAuditIPDlg dialog_{kTimeoutMs};
};

TEST_F(AuditIpDialogTest, OpensWithTheConfiguredAddressAndAUsablePort) {
  struct Case {
    const char* ip;
    int port;
    const char* shown_ip;
    const char* shown_port;
  };
  // A stored port of 0, 1 or 65535 shows as 8998, while 8000 and 2 show as stored; an address that
  // does not parse shows empty.
  for (const Case& c :
       {Case{"", 0, "", "8998"}, Case{"10.2.3.4", 65535, "10.2.3.4", "8998"},
        Case{"10.2.3.4", 1, "10.2.3.4", "8998"}, Case{"192.168.0.9", 8000, "192.168.0.9", "8000"},
        Case{"not an address", 2, "", "2"}}) {
    Store(c.ip, c.port);
    std::string ip, port;
    view_.QueueDialog([&](ui::ScriptedDialog& d) {
      ip = d.GetItemText(kAuditIpAddressItem);
      port = d.GetItemText(kAuditIpPortItem);
    });
    // The script presses no button, and DoModal ends with kIdCancel.
    EXPECT_EQ(ui::kIdCancel, CAuditIPDlg().DoModal());
    EXPECT_EQ(c.shown_ip, ip) << c.ip << ":" << c.port;
    EXPECT_EQ(c.shown_port, port) << c.ip << ":" << c.port;
  }
}

TEST_F(AuditIpDialogTest, AConfirmedIdentityStoresTheAddress) {
  HwAuditSim sim({"--bar-id", "QEL4401060001"});
  // Answers the confirmation question, the only message box this run raises.
  view_.QueueAnswer(ui::kIdYes);
  const std::string port = std::to_string(sim.port());
  EXPECT_EQ(ui::kIdOk, Run("127.0.0.1", port));
  EXPECT_EQ("127.0.0.1", StoredAddress().ip);
  EXPECT_EQ(sim.port(), StoredAddress().port);
  ASSERT_EQ(1u, view_.messages().size());
  const ui::Message question = view_.messages()[0];
  EXPECT_EQ(ui::Buttons::kYesNo, question.buttons);
  // The cafe name hwaudit-sim sends by default: 示例网吧.
  EXPECT_EQ(PrintfText(text::kAuditIpConfirm, "4401060001", "\xca\xbe\xc0\xfd\xcd\xf8\xb0\xc9"),
            question.text);
  // The simulator side must have logged one identity request.
  EXPECT_TRUE(sim.WaitFor("] identity", 1));
}

TEST_F(AuditIpDialogTest, NoKeepsTheDialogOpenWithTheAddressAlreadyStored) {
  HwAuditSim sim;
  view_.QueueAnswer(ui::kIdNo);
  bool open = false;
  // The hook runs after OK and the No answer: the dialog is still open, yet address and port are
  // already stored.
  EXPECT_EQ(ui::kIdCancel, Run("127.0.0.1", std::to_string(sim.port()), [&](auto& d) {
              open = !d.ended();
              EXPECT_EQ("127.0.0.1", StoredAddress().ip);
              EXPECT_EQ(sim.port(), StoredAddress().port);
            }));
  EXPECT_TRUE(open);
}

TEST_F(AuditIpDialogTest, AFailedQueryCancelsAndStoresNothing) {
  Store("10.0.0.1", 7000);
  for (const char* answer : {"close", "short:15", "none"}) {
    HwAuditSim sim({"--answer", std::string("identity=") + answer});
    EXPECT_EQ(ui::kIdCancel, Run("127.0.0.1", std::to_string(sim.port()))) << answer;
    EXPECT_EQ(text::kAuditIpQueryFailed, MessageTexts().back()) << answer;
    EXPECT_EQ("10.0.0.1", StoredAddress().ip) << answer;
    EXPECT_EQ(7000, StoredAddress().port) << answer;
  }
}

TEST_F(AuditIpDialogTest, RefusesBeforeAnyQuery) {
  HwAuditSim sim;
  const std::string port = std::to_string(sim.port());
  struct Case {
    std::string address, port;
    const char* message;
  };
  // A port with a letter, an empty port or one beyond the int range, and an address with no
  // digits, are each refused with a message while the dialog stays open.
  for (const Case& c : {Case{"127.0.0.1", "12a", text::kAuditIpNotInteger},
                        Case{"127.0.0.1", "", text::kAuditIpNotInteger},
                        Case{"127.0.0.1", "99999999999", text::kAuditIpNotInteger},
                        Case{"...", port, text::kAuditIpEnterAddress},
                        Case{"", port, text::kAuditIpEnterAddress}}) {
    bool open = false;
    Run(c.address, c.port, [&](auto& d) { open = !d.ended(); });
    EXPECT_TRUE(open) << c.address << " " << c.port;
    EXPECT_EQ(c.message, MessageTexts().back()) << c.address << " " << c.port;
  }
  // No connection reached the simulator in any case, so every refusal came before a query.
  EXPECT_EQ(0u, sim.WaitForLines("connection from", 1, 200).size());
}

TEST_F(AuditIpDialogTest, EmptyFieldsReadAsZeroAndLargeOnesAs255) {
  EXPECT_EQ(ui::kIdCancel, Run("127...", "1"));
  EXPECT_EQ("127.0.0.0", dialog_.ip());
  int fields[4];
  // The return is 1 for "10...", 4 for four filled fields and 0 for empty text; values above 255
  // come back as 255.
  EXPECT_EQ(1, ParseAddressFields("10...", fields));
  EXPECT_EQ(4, ParseAddressFields("300.1.2.999", fields));
  EXPECT_EQ(255, fields[0]);
  EXPECT_EQ(255, fields[3]);
  EXPECT_EQ(0, ParseAddressFields("", fields));
}

TEST(AuditIpExport, WithoutADisplayTheDialogEndsCancelled) {
  // No view is set here, unlike the fixture, so the exported entry point runs without one; it ends
  // as Cancel and stores no address.
  testing::TempSite site;
  EXPECT_EQ(ui::kIdCancel, ShowSetAuditIP_idlog());
  EXPECT_EQ("", StoredAddress().ip);
}

}  // namespace
}  // namespace ostrel
