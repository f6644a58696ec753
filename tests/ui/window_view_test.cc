// The window view with the real window program on a private Xvfb: message
// boxes answered by clicks and keys, texts through the program's own
// report, and every way a window can fail under a dialog.
#include "ui/window_view.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "base/library_state.h"
#include "platform/encoding.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"
#include "testing/x_display.h"
#include "ui/ui.h"

namespace ostrel::ui {
namespace {

using testing::WindowReport;
using testing::Within;
using testing::XDisplay;
using Ms = std::chrono::milliseconds;

// 提示 and 系统提示：实名程序与中心联系失败！ as GBK.
constexpr char kCaption[] = "\xcc\xe1\xca\xbe";
constexpr char kText[] =
    "\xcf\xb5\xcd\xb3\xcc\xe1\xca\xbe\xa3\xba\xca\xb5\xc3\xfb\xb3\xcc\xd0\xf2\xd3\xeb\xd6\xd0\xd0"
    "\xc4\xc1\xaa\xcf\xb5\xca\xa7\xb0\xdc\xa3\xa1";

// Builds a Yes/No question box with the GBK caption and, by default, the GBK text. The tests that
// kill the window, remove the display or stop the library all expect it to end with kIdNo.
Message Question(const std::string& text = kText) {
  Message m;
  m.text = text;
  m.caption = kCaption;
  m.buttons = Buttons::kYesNo;
  m.icon = Icon::kQuestion;
  return m;
}

// A dialog on template 8002 that shows `text` and reads it back; its
// button 8007 ends it with OK.
class TextDialog : public DialogController {
 public:
  // The text is taken in GBK, as the controller hands texts to the window view.
  explicit TextDialog(std::string text) : text_(std::move(text)) {}
  int template_id() const override { return 8002; }
  // Writes item 8005 and at once reads it back. read_back_ therefore holds what the window view
  // returns for the text, in GBK, and the text test compares that with the case's read_back.
  void OnInitDialog(DialogWindow* window) override {
    window->SetItemText(8005, text_);
    read_back_ = window->GetItemText(8005);
  }
  // Button 8007 ends the dialog with OK first. Every command, 8007 included, is then still passed
  // on to the base handling.
  void OnCommand(DialogWindow* window, int id) override {
    if (id == 8007) window->EndDialog(kIdOk);
    DialogController::OnCommand(window, id);
  }
  // This stays empty until OnInitDialog has run, so the text test reads it only after RunDialog
  // has returned.
  const std::string& read_back() const { return read_back_; }

 private:
  std::string text_;
  std::string read_back_;
};

class WindowViewTest : public ::testing::Test {
 protected:
  // Every test in this fixture needs the private display. A failed ASSERT in SetUp skips the test
  // body.
  void SetUp() override { ASSERT_TRUE(x_.ok()) << "Xvfb did not start"; }

  testing::TempSite site_;
  // Members are destroyed in reverse order, so the display goes down before the temporary site.
  XDisplay x_;
};

TEST_F(WindowViewTest, AMessageBoxShowsItsTextsAndTakesTheButtonPressed) {
  struct Case {
    const char* how;
    int answer;
  };
  // A case's how is either "click N", which clicks control N, or a key name sent to the box once
  // it has the focus.
  for (const Case& c : {Case{"click 6", kIdYes}, Case{"click 7", kIdNo}, Case{"Return", kIdYes},
                        Case{"alt+n", kIdNo}}) {
    // ShowMessage blocks until the box is answered, so it runs on its own thread. The test thread
    // meanwhile finds and drives the window.
    auto result =
        std::async(std::launch::async, [] { return WindowView().ShowMessage(Question()); });
    // This is declared after result, so it is destroyed first. std::async's future blocks in its
    // destructor until the box returns, and an early ASSERT would otherwise wait on a box nobody
    // answers.
    testing::EndIfPending end_result(&x_, &result);
    WindowReport report;
    // The window is found by its X class. An empty string means it never appeared, and report is
    // filled from the program's own report.
    const std::string window = x_.WaitForWindow("ostrel-message", &report);
    ASSERT_FALSE(window.empty()) << c.how;
    EXPECT_EQ(testing::Utf8(kCaption), report.caption);
    EXPECT_EQ(testing::Utf8(kText), report.Text(0xffff));
    EXPECT_EQ("\xe6\x98\xaf(&Y)", report.Text(kIdYes));  // 是(&Y)
    EXPECT_EQ("\xe5\x90\xa6(&N)", report.Text(kIdNo));   // 否(&N)
    // The size the program reports must equal the size the X server gives for the same window.
    const testing::Geometry g = x_.GetGeometry(window);
    EXPECT_EQ(report.w, g.w);
    EXPECT_EQ(report.h, g.h);
    // One screenshot is enough, so it is taken only in the first case.
    if (c.answer == kIdYes && std::string(c.how) == "click 6") {
      EXPECT_FALSE(x_.Screenshot(window, "message").empty());
    }
    if (std::string(c.how).starts_with("click")) {
      // c.how + 6 skips "click ". For example, "click 7" gives atoi("7") = 7, the control the case
      // expects to answer kIdNo.
      x_.ClickControl(window, std::atoi(c.how + 6));
    } else {
      x_.Click(window, 5, 5);  // the pointer gives the window the keys
      x_.Key(c.how);
    }
    // Within waits at most 10000 ms. On failure the ASSERT leaves the loop, and the guard deals
    // with the pending box.
    ASSERT_TRUE(Within(result, 10000)) << c.how;
    EXPECT_EQ(c.answer, result.get()) << c.how;
    // The box must be gone before the next case, so that the next WaitForWindow on
    // "ostrel-message" cannot find this one.
    EXPECT_TRUE(x_.WaitUntilGone(window)) << c.how;
  }
}

// This message sets only its text, so caption, buttons and icon keep Message's defaults, and
// Escape answers kIdOk.
TEST_F(WindowViewTest, EscapeAndTheCloseOfAnOkBoxAnswerOk) {
  Message m;
  m.text = kText;
  // The lambda captures m by reference. m is declared before result and the guard, so it outlives
  // both.
  auto result = std::async(std::launch::async, [&] { return WindowView().ShowMessage(m); });
  testing::EndIfPending end_result(&x_, &result);
  WindowReport report;
  const std::string window = x_.WaitForWindow("ostrel-message", &report);
  ASSERT_FALSE(window.empty());
  // Without a caption of its own the box carries the library's name.
  EXPECT_EQ("ostrel", report.caption);
  x_.Click(window, 5, 5);
  x_.Key("Escape");
  ASSERT_TRUE(Within(result, 10000));
  EXPECT_EQ(kIdOk, result.get());
}

TEST_F(WindowViewTest, TextsTravelAsUtf8AndComeBackAsGbk) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;      // UTF-8 in the window
    std::string read_back;  // GBK, as the controller gets it
  };
  // 10000 ASCII bytes are the same in GBK and UTF-8, so they go out and come back unchanged.
  const std::string huge(10000, 'x');
  std::string huge_gbk;
  // There are 5000 two-byte GBK characters, 10000 bytes in all. Shown as UTF-8, each becomes three
  // bytes, 15000 in all.
  for (int i = 0; i < 5000; ++i) huge_gbk += "\xcc\xe1";  // 提 x 5000
  std::string huge_shown;
  for (int i = 0; i < 5000; ++i) huge_shown += "\xe6\x8f\x90";
  // Backslashes, line ends, tabs, "@" and "&" are neither escaped nor removed, in either
  // direction.
  const Case cases[] = {
      {"gbk", kText, testing::Utf8(kText), kText},
      {"lines and escapes", "a\\n\nb\tc\r\nd @x &y", "a\\n\nb\tc\r\nd @x &y",
       "a\\n\nb\tc\r\nd @x &y"},
      {"10000 bytes", huge, huge, huge},
      {"10000 bytes of GBK", huge_gbk, huge_shown, huge_gbk},
      // A byte GBK has no character for shows as U+FFFD and reads back as "?".
      {"invalid GBK",
       "ab\xff"
       "cd\x81",
       "ab\xef\xbf\xbd"
       "cd\xef\xbf\xbd",
       "ab?cd?"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    TextDialog dialog(c.text);
    // dialog is captured by reference and declared before result, so it lives until RunDialog has
    // returned.
    auto result = std::async(std::launch::async, [&] { return WindowView().RunDialog(&dialog); });
    testing::EndIfPending end_result(&x_, &result);
    // A dialog window's X class carries its template id, here 8002.
    const std::string window = x_.WaitForWindow("ostrel-8002");
    ASSERT_FALSE(window.empty()) << c.name;
    const WindowReport report = x_.WaitForReport(window);
    // Compared whole, reported by size: a failure must not print 10,000 bytes.
    const std::string shown = report.Text(8005);
    EXPECT_TRUE(c.shown == shown) << c.name << ": " << shown.size() << " bytes shown";
    // This reaches TextDialog::OnCommand, which ends the dialog with kIdOk.
    x_.ClickControl(window, 8007);
    ASSERT_TRUE(Within(result, 10000)) << c.name;
    EXPECT_EQ(kIdOk, result.get()) << c.name;
    // The read-back is checked only after result.get(), once RunDialog has returned and
    // OnInitDialog has surely run.
    EXPECT_TRUE(c.read_back == dialog.read_back())
        << c.name << ": " << dialog.read_back().size() << " bytes read back";
    // The next case opens another "ostrel-8002" window, and this wait keeps the old one from being
    // found instead.
    x_.WaitUntilGone(window);
  }
}

TEST_F(WindowViewTest, AKilledWindowOrAVanishedDisplayEndsDialogsCancelledAndBoxesWithDefault) {
  // In the first round each window's process is killed. In the second the X server is stopped
  // under both windows.
  for (const bool display_goes : {false, true}) {
    TextDialog dialog("text");
    // A dialog and a question box are open at the same time, each on its own thread.
    auto dialog_result =
        std::async(std::launch::async, [&] { return WindowView().RunDialog(&dialog); });
    auto box_result =
        std::async(std::launch::async, [] { return WindowView().ShowMessage(Question()); });
    testing::EndIfPending end_dialog_result(&x_, &dialog_result);
    testing::EndIfPending end_box_result(&x_, &box_result);
    // Both windows must be up before anything ends. report.pid names the process that shows each
    // of them.
    for (const char* x_class : {"ostrel-8002", "ostrel-message"}) {
      WindowReport report;
      ASSERT_FALSE(x_.WaitForWindow(x_class, &report).empty()) << x_class;
      ASSERT_GT(report.pid, 0);
      // SIGKILL gives the process no chance to answer, so the answers seen come from the window
      // view itself.
      if (!display_goes) kill(report.pid, SIGKILL);
    }
    // After this, x_ has no display left, which is what the calls below the loop rely on.
    if (display_goes) x_.Stop();
    ASSERT_TRUE(Within(dialog_result, 5000)) << display_goes;
    // A dialog ends cancelled, and the Yes/No box ends with No.
    EXPECT_EQ(kIdCancel, dialog_result.get()) << display_goes;
    ASSERT_TRUE(Within(box_result, 5000)) << display_goes;
    EXPECT_EQ(kIdNo, box_result.get()) << display_goes;
  }
  // With no display left, the next windows take the defaults at once.
  EXPECT_EQ(kIdNo, WindowView().ShowMessage(Question()));
  // These run on the test thread itself, so a call that waited would hang the test rather than
  // fail a bound.
  TextDialog again("text");
  EXPECT_EQ(kIdCancel, WindowView().RunDialog(&again));
}

TEST_F(WindowViewTest, AProgramThatFailsOrStallsNeverHangsTheHost) {
  const std::string dir = site_.dir();
  struct Case {
    const char* name;
    std::string script;  // empty: no program at that path
  };
  // The cases are: no file; a program that exits without "hello"; one that ends right after it;
  // one that then sleeps; and one that keeps printing lines.
  const Case cases[] = {
      {"missing", ""},
      {"no hello", "#!/bin/sh\nexit 0\n"},
      {"ends after hello", "#!/bin/sh\necho hello\n"},
      {"never answers", "#!/bin/sh\necho hello\nexec sleep 60\n"},
      {"speaks nonsense",
       "#!/bin/sh\necho hello\nwhile :; do echo 'command x'; echo answer; "
       "echo; sleep 0.01; done\n"},
  };
  for (const Case& c : cases) {
    // &c - cases is the case's index, so the paths are ui-0 to ui-4. ui-0, the "missing" case, is
    // never written.
    const std::string path = dir + "/ui-" + std::to_string(&c - cases);
    if (!c.script.empty()) {
      // The temporary ofstream is closed at the end of this statement, so the script is complete
      // before chmod and before it is run.
      std::ofstream(path) << c.script;
      // 0755 lets the script be run through its shebang line.
      chmod(path.c_str(), 0755);
    }
    // Each case names its own script as the program the two windows below are shown by.
    setenv("OSTREL_UI_PROGRAM", path.c_str(), 1);
    TextDialog dialog("text");
    auto dialog_result =
        std::async(std::launch::async, [&] { return WindowView().RunDialog(&dialog); });
    auto box_result =
        std::async(std::launch::async, [] { return WindowView().ShowMessage(Question()); });
    if (std::string(c.name) == "never answers" || std::string(c.name) == "speaks nonsense") {
      // A box that tells no answer waits for the operator, as any box does,
      // until the library unloads; the dialog's unanswered question ends it.
      EXPECT_FALSE(Within(box_result, 1000));
      // Raising the stopping flag ends the waiting box with its default. It is lowered again at
      // the end of the case.
      RaiseLibraryStopping();
    }
    // Every case, whichever way the program fails, must give both calls their answer within 8000
    // ms.
    ASSERT_TRUE(Within(dialog_result, 8000)) << c.name;
    EXPECT_EQ(kIdCancel, dialog_result.get()) << c.name;
    ASSERT_TRUE(Within(box_result, 8000)) << c.name;
    EXPECT_EQ(kIdNo, box_result.get()) << c.name;
    // The flag is lowered after every case, raised or not, so each case starts with it down.
    ClearLibraryStopping();
  }
}

TEST_F(WindowViewTest, UnloadingTheLibraryEndsOpenWindows) {
  TextDialog dialog("text");
  auto result = std::async(std::launch::async, [&] { return WindowView().RunDialog(&dialog); });
  const std::string window = x_.WaitForWindow("ostrel-8002");
  ASSERT_FALSE(window.empty());
  RaiseLibraryStopping();
  // The result is taken before the flag is lowered. The flag is lowered before any ASSERT can end
  // the test, so it never stays raised for the tests that follow.
  const bool ended = Within(result, 3000);
  ClearLibraryStopping();
  ASSERT_TRUE(ended);
  EXPECT_EQ(kIdCancel, result.get());
  // The window itself must also close within 3000 ms, not only the call return.
  EXPECT_TRUE(x_.WaitUntilGone(window, 3000));
}

TEST_F(WindowViewTest, ShowDrawsEachWindowWithSampleTexts) {
  // Here the window program is run directly with --show, without the window view, once per window
  // kind.
  for (const std::string what : {"8000", "8001", "8002", "message"}) {
    testing::ChildProcess program({getenv("OSTREL_UI_PROGRAM"), "--show", what});
    WindowReport report;
    const std::string window = x_.WaitForWindow("ostrel-" + what, &report);
    ASSERT_FALSE(window.empty()) << what;
    EXPECT_FALSE(report.caption.empty()) << what;
    // This picks the item that holds each window's sample text. For example, what = "8001" gives
    // item 8002, and the message box uses 0xffff.
    const int text_item = what == "8000"   ? 8000
                          : what == "8001" ? 8002
                          : what == "8002" ? 8005
                                           : 0xffff;
    EXPECT_NE("", report.Text(text_item)) << what;
    // Closed as the operator closes it: Escape, or No in the question box.
    if (what == "message") {
      x_.ClickControl(window, kIdNo);
    } else {
      x_.Click(window, 2, 2);
      x_.Key("Escape");
    }
    // A window closed as an operator closes it must let the program exit with status 0 within 5000
    // ms.
    EXPECT_EQ(0, program.Wait(5000)) << what;
  }
}

// This test has no fixture and so no Xvfb. Only DISPLAY decides here.
TEST(WindowViewWithoutDisplay, TakesTheHeadlessAnswersAtOnce) {
  const char* display = getenv("DISPLAY");
  // The value is copied before unsetenv. Only the null check uses the old pointer afterwards.
  const std::string saved = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  EXPECT_FALSE(WindowsAvailable());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kIdNo, WindowView().ShowMessage(Question()));
  TextDialog dialog("text");
  EXPECT_EQ(kIdCancel, WindowView().RunDialog(&dialog));
  // Both calls together stay under one second, so neither one starts a program or waits for a
  // window.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // DISPLAY is put back only if it was set before.
  if (display != nullptr) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace ostrel::ui
