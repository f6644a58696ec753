// The countdown tip, driven tick by tick through the scripted view.
#include "dialogs/tip.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "testing/scripted_view.h"
#include "text/dialogs_tip_texts.h"

namespace ostrel {
namespace {

// Formats kTipButtonCountdown with the seconds. Anything past 31 characters is cut off by
// snprintf.
std::string Countdown(int seconds) {
  char caption[32];
  std::snprintf(caption, sizeof(caption), text::kTipButtonCountdown, seconds);
  return caption;
}

class TipTest : public ::testing::Test {
 protected:
  TipTest() { ui::SetView(&view_); }
  ~TipTest() override { ui::SetView(nullptr); }

  ui::ScriptedView view_;
};

// Ticks until the tip closes, recording the button's caption after each.
struct TickLog {
  // The button caption read after each tick, in order.
  std::vector<std::string> captions;
  // Whether kTipTimer was stopped once the ticking ended.
  bool timer_stopped = false;
  // What DoModal returned.
  int result = 0;
};

// The script first checks that the timer is running and that the caption is still the template's
// empty text. It then ticks until the dialog ends. The cap of 100 ticks keeps a tip that never
// closes from looping forever.
TickLog TickToEnd(ui::ScriptedView& view, CTip& tip) {
  TickLog log;
  view.QueueDialog([&](ui::ScriptedDialog& dialog) {
    EXPECT_TRUE(dialog.timer_running(kTipTimer));
    EXPECT_EQ(dialog.GetItemText(kTipButtonItem), "");  // the template's "确定"
    for (int i = 0; i < 100 && !dialog.ended(); ++i) {
      dialog.Tick(kTipTimer);
      log.captions.push_back(dialog.GetItemText(kTipButtonItem));
    }
    log.timer_stopped = !dialog.timer_running(kTipTimer);
  });
  log.result = tip.DoModal();
  return log;
}

// A count of 3 shows 2, 1 and 0 over three ticks and closes on the fourth. A count of 0 or below
// closes on the first tick and never changes the caption.
TEST_F(TipTest, CountsDownEachSecondAndClosesOnTheTickAfterZero) {
  struct Case {
    int count;
    int ticks;  // until it closes
  };
  for (Case c : {Case{10, 11}, Case{3, 4}, Case{0, 1}, Case{-5, 1}}) {
    SCOPED_TRACE(c.count);
    CTip tip;
    tip.SetCountDown(c.count);
    tip.SetTipText("text");
    TickLog log = TickToEnd(view_, tip);
    EXPECT_EQ(log.result, ui::kIdOk);
    EXPECT_TRUE(log.timer_stopped);
    ASSERT_EQ(static_cast<int>(log.captions.size()), c.ticks);
    // The caption after tick i shows count-1-i. With count 10, tick 0 shows 9 and tick 9 shows 0.
    for (int i = 0; i + 1 < c.ticks; ++i) EXPECT_EQ(log.captions[i], Countdown(c.count - 1 - i));
    if (c.count == 10) {
      EXPECT_EQ(log.captions[0],
                "\xc8\xb7\xb6\xa8\xa3\xa8"
                "9\xa3\xa9");  // 确定（9）
    }
    // The closing tick changes nothing: with the count 0 the button still
    // reads as the template has it.
    EXPECT_EQ(log.captions.back(), c.ticks == 1 ? "" : Countdown(0));
  }
}

// A new tip counts from 10 and uses template 8002. A null text leaves the text item empty, and
// pressing the button ends the dialog.
TEST_F(TipTest, ShowsItsTextAndTheDefaultCount) {
  CTip tip;
  EXPECT_EQ(tip.count(), 10);
  EXPECT_EQ(tip.template_id(), 8002);
  std::string shown = "unset";
  view_.QueueDialog([&](ui::ScriptedDialog& dialog) {
    shown = dialog.GetItemText(kTipTextItem);
    dialog.Press(kTipButtonItem);
  });
  tip.SetTipText(nullptr);
  tip.DoModal();
  EXPECT_EQ(shown, "");
}

// Three ticks from 10 leave 7 on the caption and in count(). Pressing the button ends the dialog
// at once and stops the timer, so a later Tick reports false.
TEST_F(TipTest, TheButtonClosesItAtOnce) {
  CTip tip;
  bool timer_stopped = false;
  std::string caption;
  view_.QueueDialog([&](ui::ScriptedDialog& dialog) {
    for (int i = 0; i < 3; ++i) dialog.Tick(kTipTimer);
    dialog.Press(kTipButtonItem);
    timer_stopped = !dialog.timer_running(kTipTimer);
    caption = dialog.GetItemText(kTipButtonItem);
    EXPECT_FALSE(dialog.Tick(kTipTimer));
  });
  EXPECT_EQ(tip.DoModal(), ui::kIdOk);
  EXPECT_TRUE(timer_stopped);
  EXPECT_EQ(caption, Countdown(7));
  EXPECT_EQ(tip.count(), 7);
}

// Each thread's dialog is identified by its text. The 400-character text shows cut to 255, and the
// short text shows whole. Both tips run the default 10-second count, so each takes 11 ticks.
TEST_F(TipTest, TipThreadsCopyTheirTextAndRunSideBySide) {
  std::string long_text(400, 'x');
  std::vector<std::string> shown(2);
  std::vector<int> ticks(2);
  for (int i = 0; i < 2; ++i) {
    view_.QueueDialog([&](ui::ScriptedDialog& dialog) {
      int ticked = 0;
      while (!dialog.ended() && ticked < 100) ticked += dialog.Tick(kTipTimer) ? 1 : 0;
      std::string text = dialog.GetItemText(kTipTextItem);
      // The two dialogs may run in either order.
      shown[text.size() == 255 ? 0 : 1] = text;
      ticks[text.size() == 255 ? 0 : 1] = ticked;
    });
  }
  std::string caller_text = "0000000123";
  std::thread first(RunTipThread, long_text.c_str());
  std::thread second(RunTipThread, caller_text.c_str());
  first.join();
  second.join();
  EXPECT_EQ(shown[0], long_text.substr(0, 255));
  EXPECT_EQ(shown[1], caller_text);
  EXPECT_EQ(ticks[0], 11);
  EXPECT_EQ(ticks[1], 11);
  EXPECT_EQ(view_.dialogs(), (std::vector<int>{8002, 8002}));
}

}  // namespace
}  // namespace ostrel
