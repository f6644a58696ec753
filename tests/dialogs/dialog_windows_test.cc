// The dialogs in real windows: ostrel-ui on a private Xvfb, driven with
// xdotool through the paths the operator takes; geometry from the X server,
// texts from the window program's own report, a screenshot of each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/fixed_text.h"
#include "centre/ipport_config.h"
#include "dialog_template.h"
#include "dialogs/audit_ip_dlg.h"
#include "dialogs/dialog_text.h"
#include "dialogs/notice_dlg.h"
#include "dialogs/tip.h"
#include "hwaudit/notice_file.h"
#include "platform/env.h"
#include "testing/hwaudit_sim.h"
#include "testing/program_run.h"
#include "testing/temp_site.h"
#include "testing/x_display.h"
#include "text/dialogs_audit_ip_texts.h"
#include "text/dialogs_notice_texts.h"
#include "text/dialogs_tip_texts.h"

namespace ostrel {
namespace {

using testing::Utf8;
using testing::WindowReport;
using testing::Within;
using Clock = std::chrono::steady_clock;

// 卡号12345678已从PC-07换到PC-12 as GBK.
constexpr char kTipText[] =
    "\xbf\xa8\xba\xc5"
    "12345678\xd2\xd1\xb4\xd3PC-07\xbb\xbb\xb5\xbdPC-12";

// The countdown text the tip's button shows at n, turned into UTF-8 like the texts in the window
// report.
std::string Countdown(int n) { return Utf8(PrintfText(text::kTipButtonCountdown, n)); }

class DialogWindowsTest : public ::testing::Test {
 protected:
  // Every test here needs the private X server; a fatal failure in SetUp skips the test body
  // instead of waiting on windows that never appear.
  void SetUp() override { ASSERT_TRUE(x_.ok()) << "Xvfb did not start"; }

  // The window's size from the X server, and its controls' places as the
  // program reports them, against the template's dialog units.
  void ExpectTemplateGeometry(const std::string& window, const WindowReport& report, int id) {
    // The template is looked up by its id; a missing one stops the check.
    const ui::DialogTemplate* t = ui::FindTemplate(id);
    ASSERT_NE(nullptr, t);
    const testing::Geometry g = x_.GetGeometry(window);
    // Template sizes are in dialog units; DluToPixelsX and DluToPixelsY turn them into pixels,
    // which must equal the X server's geometry exactly.
    EXPECT_EQ(ui::DluToPixelsX(t->cx), g.w) << id;
    EXPECT_EQ(ui::DluToPixelsY(t->cy), g.h) << id;
    EXPECT_EQ(Utf8(t->caption), report.caption) << id;
    size_t unnamed = 0;
    for (const ui::ControlTemplate& c : t->controls) {
      const testing::WindowControl* shown = nullptr;
      // Controls with an id are matched by it and checked for place and size only; the text
      // comparison below is for unnamed ones.
      if (c.id != -1) {
        shown = report.Find(c.id);
      } else {
        // Controls without an id are told apart by their order.
        size_t seen = 0;
        for (const testing::WindowControl& r : report.controls) {
          // seen counts the report's id -1 controls in order, so the template's nth unnamed
          // control pairs with the report's nth.
          if (r.id == -1 && seen++ == unnamed) shown = &r;
        }
        // Counted even when nothing matched, so one missing control does not shift the pairing of
        // the later ones.
        ++unnamed;
        if (shown != nullptr) {
          EXPECT_EQ(Utf8(c.text), shown->text);
        }
      }
      ASSERT_NE(nullptr, shown) << id << "/" << c.id;
      EXPECT_EQ(ui::DluToPixelsX(c.x), shown->x) << id << "/" << c.id;
      EXPECT_EQ(ui::DluToPixelsY(c.y), shown->y) << id << "/" << c.id;
      EXPECT_EQ(ui::DluToPixelsX(c.cx), shown->w) << id << "/" << c.id;
      EXPECT_EQ(ui::DluToPixelsY(c.cy), shown->h) << id << "/" << c.id;
    }
  }

  bool WaitForText(const std::string& window, int id, const std::string& text, int ms = 5000) {
    // A report whose window is empty means no report showed the text before ms ran out; any other
    // report means it did.
    return !x_.WaitForReport(
                  window, [&](const WindowReport& r) { return r.Text(id) == text; }, ms)
                .window.empty();
  }

  testing::TempSite site_;
  testing::XDisplay x_;
};

TEST_F(DialogWindowsTest, ATipCountsDownOnItsButtonAndClosesItselfAfterElevenSeconds) {
  CTip tip;
  tip.SetTipText(kTipText);
  const Clock::time_point start = Clock::now();
  // DoModal blocks until the tip closes, so it runs on its own thread while this one watches the X
  // server.
  auto result = std::async(std::launch::async, [&] { return tip.DoModal(); });
  // Declared after the future so it is destroyed first: a future from std::async waits in its
  // destructor for DoModal to return.
  testing::EndIfPending end_result(&x_, &result);
  WindowReport report;
  const std::string window = x_.WaitForWindow("ostrel-8002", &report);
  ASSERT_FALSE(window.empty());
  ExpectTemplateGeometry(window, report, kTipTemplate);
  EXPECT_EQ(Utf8(kTipText), report.Text(kTipTextItem));
  EXPECT_EQ(Utf8(text::kTipButton), report.Text(kTipButtonItem));
  EXPECT_FALSE(x_.Screenshot(window, "tip").empty());
  // The first wait catches the count at 9 within the default 5 s; the second allows up to 12 s for
  // 0.
  EXPECT_TRUE(WaitForText(window, kTipButtonItem, Countdown(9)));
  EXPECT_TRUE(WaitForText(window, kTipButtonItem, Countdown(0), 12000));
  ASSERT_TRUE(Within(result, 14000));
  EXPECT_EQ(ui::kIdOk, result.get());
  // Measured from before DoModal, so window creation counts too: over 10.5 s and under 13 s
  // brackets the eleven-second close.
  const auto took = Clock::now() - start;
  EXPECT_GT(took, std::chrono::milliseconds(10500));
  EXPECT_LT(took, std::chrono::milliseconds(13000));
  EXPECT_TRUE(x_.WaitUntilGone(window));
}

TEST_F(DialogWindowsTest, AClickOnTheTipsButtonClosesItAndStopsTheCount) {
  CTip tip;
  tip.SetTipText(kTipText);
  auto result = std::async(std::launch::async, [&] { return tip.DoModal(); });
  testing::EndIfPending end_result(&x_, &result);
  const std::string window = x_.WaitForWindow("ostrel-8002");
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(WaitForText(window, kTipButtonItem, Countdown(9)));
  x_.ClickControl(window, kTipButtonItem);
  ASSERT_TRUE(Within(result, 3000));
  EXPECT_EQ(ui::kIdOk, result.get());
  // count() at 7 or more shows the click ended the tip within about two steps of showing 9, long
  // before the count ran out.
  EXPECT_GE(tip.count(), 7);
  EXPECT_TRUE(x_.WaitUntilGone(window));
}

TEST_F(DialogWindowsTest, TwoTipsAndAMessageBoxFromThreeThreadsStayIndependent) {
  CTip first, second;
  // Short counts so both tips end by themselves within the 5 s waits below.
  first.SetCountDown(1);
  first.SetTipText("first");
  second.SetCountDown(2);
  second.SetTipText("second");
  ui::Message question;
  question.text = text::kAuditIpQueryFailed;
  question.buttons = ui::Buttons::kYesNo;
  auto a = std::async(std::launch::async, [&] { return first.DoModal(); });
  auto b = std::async(std::launch::async, [&] { return second.DoModal(); });
  auto box = std::async(std::launch::async, [&] { return ui::ShowMessage(question); });
  testing::EndIfPending end_a(&x_, &a);
  testing::EndIfPending end_b(&x_, &b);
  testing::EndIfPending end_box(&x_, &box);
  // Two windows under the tip's name must be open at the same time.
  EXPECT_EQ(2u, x_.WaitForWindows("ostrel-8002", 2).size());
  const std::string box_window = x_.WaitForWindow("ostrel-message");
  ASSERT_FALSE(box_window.empty());
  // Each tip ends on its own time; the box waits for its answer.
  ASSERT_TRUE(Within(a, 5000));
  EXPECT_EQ(ui::kIdOk, a.get());
  ASSERT_TRUE(Within(b, 5000));
  EXPECT_EQ(ui::kIdOk, b.get());
  // A zero wait: the box must still be pending after both tips closed, so their ending did not
  // close it.
  EXPECT_FALSE(Within(box, 0));
  x_.ClickControl(box_window, ui::kIdYes);
  ASSERT_TRUE(Within(box, 5000));
  EXPECT_EQ(ui::kIdYes, box.get());
}

class AuditIpWindowTest : public DialogWindowsTest {
 protected:
  static constexpr int kTimeoutMs = 500;

  void Open() {
    // WaitForWindow blocks until the dialog's window appears, so no typing or clicking starts
    // before it exists.
    result_ = std::async(std::launch::async, [this] { return dialog_.DoModal(); });
    window_ = x_.WaitForWindow("ostrel-8000");
    ASSERT_FALSE(window_.empty());
  }

  // Replaces a field's text by typing, as the operator does.
  void TypeInto(int id, const std::string& text) {
    x_.ClickControl(window_, id);
    // For the address, a second click 8 pixels in from the control's left edge, at half its
    // height, puts the caret in its first field.
    if (id == kAuditIpAddressItem) {
      const WindowReport report = x_.WaitForReport(window_);
      const testing::WindowControl* c = report.Find(id);
      ASSERT_NE(nullptr, c);
      x_.Click(window_, c->x + 8, c->y + c->h / 2);  // the first field
    }
    // Select-all then BackSpace empties the field, so the typed text replaces its contents instead
    // of being added to them.
    x_.Key("ctrl+a");
    x_.Key("BackSpace");
    x_.Type(text);
  }

  // The message box now open: its text; it is closed with its first button.
  std::string AnswerMessage(int button) {
    WindowReport report;
    const std::string box = x_.WaitForWindow("ostrel-message", &report);
    // A placeholder text instead of a failure here, so the caller's EXPECT_EQ shows that no box
    // opened.
    if (box.empty()) return "<no message box>";
    EXPECT_FALSE(report.window.empty());
    x_.ClickControl(box, button);
    x_.WaitUntilGone(box);
    // The text comes from the report taken when the box opened, before the click closed it.
    return report.Text(0xffff);
  }

  static std::pair<std::string, int> Stored() {
    CIpPortConfig config;
    char ip[32] = {};
    config.GetAuditIp(ip, sizeof ip);
    return {ip, config.GetAuditPort()};
  }

  // A test that failed half-way leaves its dialog open: the display goes,
  // so that the dialog ends before its future is waited for.
  void TearDown() override { x_.Stop(); }

  CAuditIPDlg dialog_{kTimeoutMs};
  std::future<int> result_;
  std::string window_;
};

TEST_F(AuditIpWindowTest, DrawsItsTemplateAndCancelsStoringNothing) {
  Open();
  const WindowReport report = x_.WaitForReport(window_);
  ExpectTemplateGeometry(window_, report, kAuditIpTemplate);
  // Nothing is stored yet, so the address control shows only its separators and the port the
  // default 8998.
  EXPECT_EQ("...", report.Text(kAuditIpAddressItem));
  EXPECT_EQ("8998", report.Text(kAuditIpPortItem));
  EXPECT_EQ(Utf8(text::kAuditIpOkButton), report.Text(ui::kIdOk));
  EXPECT_EQ(Utf8(text::kAuditIpCancelButton), report.Text(ui::kIdCancel));
  EXPECT_TRUE(report.Find(kAuditIpAddressItem)->focus) << "the first tab stop";
  EXPECT_FALSE(x_.Screenshot(window_, "audit-ip").empty());
  x_.ClickControl(window_, ui::kIdCancel);
  ASSERT_TRUE(Within(result_, 5000));
  EXPECT_EQ(ui::kIdCancel, result_.get());
  EXPECT_EQ("", Stored().first);
}

TEST_F(AuditIpWindowTest, TheAddressControlTakesDigitsClampsAndMovesOn) {
  Open();
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Letters are dropped, values over 255 become 255, a field moves on after three digits
  // ("19216812" gives 192.168.12.), and dots typed into an empty field do not advance, so "..5"
  // fills the first.
  for (const Case& c : {Case{"1a2.300.7.8888", "12.255.7.255"}, Case{"10", "10..."},
                        Case{"19216812", "192.168.12."}, Case{"..5", "5..."}}) {
    TypeInto(kAuditIpAddressItem, c.typed);
    // Clear the later fields left from the case before: retyped whole.
    EXPECT_TRUE(WaitForText(window_, kAuditIpAddressItem, c.shown, 3000))
        << c.typed << " shows " << x_.WaitForReport(window_).Text(kAuditIpAddressItem);
    // Cancel and reopen between cases; Open replaces result_ and window_ with the new dialog's.
    x_.ClickControl(window_, ui::kIdCancel);
    ASSERT_TRUE(Within(result_, 5000));
    Open();
  }
  // The last Open leaves a dialog up; cancelling it lets result_ finish.
  x_.ClickControl(window_, ui::kIdCancel);
}

TEST_F(AuditIpWindowTest, APortOf12aIsRefusedBeforeAnyQuery) {
  testing::HwAuditSim sim;
  Open();
  TypeInto(kAuditIpAddressItem, "127.0.0.1");
  TypeInto(kAuditIpPortItem, "12a");
  ASSERT_TRUE(WaitForText(window_, kAuditIpPortItem, "12a"));
  x_.Key("Return");  // OK, the dialog's default
  EXPECT_EQ(Utf8(text::kAuditIpNotInteger), AnswerMessage(ui::kIdOk));
  EXPECT_FALSE(Within(result_, 300)) << "the dialog stays open";
  // No identity request reached the simulator within 200 ms, so the port was refused before any
  // query.
  EXPECT_FALSE(sim.WaitFor("] identity", 1, 200));
  x_.ClickControl(window_, ui::kIdCancel);
  ASSERT_TRUE(Within(result_, 5000));
  EXPECT_EQ(ui::kIdCancel, result_.get());
}

TEST_F(AuditIpWindowTest, OnlyTheFirstFieldFilledAsksThatNetworksAddressAndFails) {
  // A server on 127.0.0.1 that a query to 127.0.0.0 does not reach.
  testing::HwAuditSim sim;
  Open();
  TypeInto(kAuditIpAddressItem, "127");
  ASSERT_TRUE(WaitForText(window_, kAuditIpAddressItem, "127..."));
  TypeInto(kAuditIpPortItem, std::to_string(sim.port()));
  x_.ClickControl(window_, ui::kIdOk);
  EXPECT_EQ(Utf8(text::kAuditIpQueryFailed), AnswerMessage(ui::kIdOk));
  ASSERT_TRUE(Within(result_, 5000));
  EXPECT_EQ(ui::kIdCancel, result_.get());
  EXPECT_EQ("127.0.0.0", dialog_.ip());
  EXPECT_FALSE(sim.WaitFor("] identity", 1, 200));
  EXPECT_EQ("", Stored().first) << "nothing stored";
}

TEST_F(AuditIpWindowTest, TheServersAnswerIsConfirmedAfterANo) {
  testing::HwAuditSim sim({"--bar-id", "QEL4401060001"});
  Open();
  TypeInto(kAuditIpAddressItem, "127.0.0.1");
  TypeInto(kAuditIpPortItem, std::to_string(sim.port()));
  x_.ClickControl(window_, ui::kIdOk);
  const std::string question =
      Utf8(PrintfText(text::kAuditIpConfirm, "4401060001", "\xca\xbe\xc0\xfd\xcd\xf8\xb0\xc9"));
  // No closes the box but leaves the dialog open with the address stored, so the next OK queries
  // again.
  EXPECT_EQ(question, AnswerMessage(ui::kIdNo));
  EXPECT_FALSE(Within(result_, 300)) << "No keeps the dialog open";
  EXPECT_EQ("127.0.0.1", Stored().first) << "the address is already stored";
  EXPECT_EQ(sim.port(), Stored().second);
  x_.ClickControl(window_, ui::kIdOk);
  EXPECT_EQ(question, AnswerMessage(ui::kIdYes));
  ASSERT_TRUE(Within(result_, 5000));
  EXPECT_EQ(ui::kIdOk, result_.get());
  // Two identity requests, one for each OK.
  EXPECT_TRUE(sim.WaitFor("] identity", 2));
}

TEST_F(DialogWindowsTest, TheNoticeDialogListsNoticesAndItsButtonStartsTheViewer) {
  {
    // In its own block so file is destroyed before the dialog opens the notice file.
    CNoticeFile file;
    ASSERT_TRUE(file.Open(true));
    BAR_INFO info{};
    SetFixedText(info.bar_id, "4401060001");
    SetFixedText(info.centre_ip, "10.1.1.1");
    info.centre_port = 5000;
    ASSERT_EQ(1, file.WriteBarInfo(info));
    for (int i = 1; i <= 2; ++i) {
      NOTICE_RECORD notice{};
      SetFixedText(notice.title, "title" + std::to_string(i));
      SetFixedText(notice.publisher, "pub" + std::to_string(i));
      SetFixedText(notice.time, "2026-12-0" + std::to_string(i) + " 09:00:00");
      ASSERT_EQ(1, file.AppendNotice(notice));
    }
  }
  const std::string viewer = platform::JoinPath(site_.host_dir(), kNoticeViewerName);
  // Copied into the host directory under kNoticeViewerName and made executable; the button should
  // start this copy, whose notify.log is read below.
  std::filesystem::copy_file(NOTIFY_PATH, viewer);
  chmod(viewer.c_str(), 0755);

  CNoticeDlg dialog;
  auto result = std::async(std::launch::async, [&] { return dialog.DoModal(); });
  testing::EndIfPending end_result(&x_, &result);
  WindowReport report;
  const std::string window = x_.WaitForWindow("ostrel-8001", &report);
  ASSERT_FALSE(window.empty());
  ExpectTemplateGeometry(window, report, kNoticeTemplate);
  std::string listed;
  // Builds the expected list the same way: kNoticeEntry takes the text so far as its first
  // argument, so entry 2 is appended after entry 1.
  for (int i = 1; i <= 2; ++i) {
    const std::string n = std::to_string(i);
    listed = PrintfText(text::kNoticeEntry, listed.c_str(), ("title" + n).c_str(),
                        ("pub" + n).c_str(), ("2026-12-0" + n + " 09:00:00").c_str());
  }
  EXPECT_EQ(Utf8(listed), report.Text(kNoticeTextItem));
  EXPECT_EQ(Utf8(text::kNoticeViewButton), report.Text(kNoticeViewItem));
  testing::ProgramRun state =
      testing::RunProgram({"/usr/bin/xprop", "-id", window, "_NET_WM_STATE"});
  // xprop prints the window's _NET_WM_STATE, which must include the keep-above state.
  EXPECT_NE(std::string::npos, state.output.find("_NET_WM_STATE_ABOVE")) << state.output;
  EXPECT_FALSE(x_.Screenshot(window, "notice").empty());
  x_.ClickControl(window, kNoticeViewItem);
  ASSERT_TRUE(Within(result, 5000));
  EXPECT_EQ(ui::kIdOk, result.get());
  std::string log;
  // Polls every 50 ms for up to 5 s, as the viewer runs on its own and its log may appear after
  // DoModal returns.
  for (int waited = 0; waited < 5000 && log.find("notices") == std::string::npos; waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(platform::JoinPath(site_.host_dir(), "notify.log"));
    log.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The viewer's log line must carry the centre address, port and bar id written to the notice
  // file above.
  EXPECT_NE(std::string::npos,
            log.find("notify: notify qelkavenor ip=10.1.1.1 port=5000 barid=4401060001"))
      << log;
}

}  // namespace
}  // namespace ostrel
