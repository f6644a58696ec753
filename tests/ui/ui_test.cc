// The UI layer's views without a display: the scripted one tests use and the
// headless one a host without a display gets.
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "testing/scripted_view.h"
#include "testing/temp_site.h"

namespace ostrel::ui {
namespace {

using testing::TempSite;

// A dialog that counts down on its timer and refuses OK while a field is
// empty, the way the library's dialogs behave.
class CountdownController : public DialogController {
 public:
  // This id is what ScriptedView::dialogs records, so the last test expects it once per dialog
  // run.
  int template_id() const override { return 8002; }
  void OnInitDialog(DialogWindow* window) override {
    // Seeds a control so a script can check that OnInitDialog ran before it.
    window->SetItemText(8005, "text");
    // Under ScriptedDialog the period is ignored; each Tick fires this timer once.
    window->SetTimer(1, 1000);
  }
  void OnCommand(DialogWindow* window, int id) override {
    // OK is refused with a warning while control 8001 is empty; every other command, and OK once
    // it is filled, passes to the base class.
    if (id == kIdOk && window->GetItemText(8001).empty()) {
      window->ShowMessage({"empty", "", Buttons::kOk, Icon::kWarning});
      return;
    }
    DialogController::OnCommand(window, id);
  }
  void OnTimer(DialogWindow* window, int timer_id) override {
    // With count 2, ticks one and two write 1 and 0 into control 8007; the third kills the timer
    // and ends with OK.
    if (count_ == 0) {
      window->KillTimer(timer_id);
      window->EndDialog(kIdOk);
      return;
    }
    --count_;
    window->SetItemText(8007, std::to_string(count_));
  }

 private:
  int count_ = 2;
};

TEST(UiTest, HeadlessTracesMessagesAndTakesTheDefaults) {
  TempSite site;
  // A null view selects the headless answers; TempSite has set OSTREL_ROOT, so the trace read
  // below lands inside the site.
  SetView(nullptr);
  EXPECT_EQ(kIdOk, ShowMessage("\xcc\xe1\xca\xbe"));  // 提示
  EXPECT_EQ(kIdNo, ShowMessage({"question", "", Buttons::kYesNo, Icon::kQuestion}));
  EXPECT_EQ(kIdOk, ShowMessage({"ok or cancel", "", Buttons::kOkCancel, Icon::kNone}));
  CountdownController dialog;
  EXPECT_EQ(kIdCancel, RunDialog(&dialog));

  std::string trace;
  // Each traced message follows an arrow and ends with CRLF.
  ASSERT_TRUE(platform::ReadFile(site.root() + "/qelidlog.txt", &trace));
  EXPECT_NE(std::string::npos, trace.find("-->\xcc\xe1\xca\xbe\r\n"));
  EXPECT_NE(std::string::npos, trace.find("-->question\r\n"));
}

TEST(UiTest, ScriptedViewAnswersInOrderThenWithTheDefaults) {
  ScriptedView view;
  SetView(&view);
  // Only one answer is queued, so the second box falls back to its default, No for Yes/No.
  view.QueueAnswer(kIdYes);
  EXPECT_EQ(kIdYes, ShowMessage({"q1", "", Buttons::kYesNo, Icon::kQuestion}));
  EXPECT_EQ(kIdNo, ShowMessage({"q2", "", Buttons::kYesNo, Icon::kQuestion}));
  ASSERT_EQ(2u, view.messages().size());
  EXPECT_EQ("q2", view.messages()[1].text);
  // Resetting the view keeps later calls from reaching this local after it is destroyed.
  SetView(nullptr);
}

TEST(UiTest, ScriptedDialogRunsTheControllersDecisions) {
  ScriptedView view;
  SetView(&view);
  CountdownController refused;
  view.QueueDialog([](ScriptedDialog& d) {
    EXPECT_EQ("text", d.GetItemText(8005));
    d.Press(kIdOk);  // the field is empty: refused, with a message
    EXPECT_FALSE(d.ended());
    EXPECT_TRUE(d.Tick(1));
    EXPECT_TRUE(d.Tick(1));
    EXPECT_EQ("0", d.GetItemText(8007));
    EXPECT_TRUE(d.Tick(1));  // count 0: closes
    EXPECT_TRUE(d.ended());
    EXPECT_FALSE(d.Tick(1)) << "the timer stopped";
  });
  // Ended by the timer, the dialog returns OK although the press of OK was refused.
  EXPECT_EQ(kIdOk, RunDialog(&refused));
  ASSERT_EQ(1u, view.messages().size());
  EXPECT_EQ("empty", view.messages()[0].text);

  CountdownController typed;
  view.QueueDialog([](ScriptedDialog& d) {
    // With the field filled, the press passes the check and the dialog ends with OK.
    d.Type(8001, "8998");
    d.Press(kIdOk);
  });
  EXPECT_EQ(kIdOk, RunDialog(&typed));

  CountdownController unscripted;
  // No script is queued, so the dialog ends as cancelled right after OnInitDialog.
  EXPECT_EQ(kIdCancel, RunDialog(&unscripted));
  EXPECT_EQ((std::vector<int>{8002, 8002, 8002}), view.dialogs());
  SetView(nullptr);
}

}  // namespace
}  // namespace ostrel::ui
