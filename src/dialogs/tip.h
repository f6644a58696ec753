// The countdown tip: one line of text in a small modal window that closes by
// itself, its only button showing the seconds left.
#ifndef OSTREL_DIALOGS_TIP_H_
#define OSTREL_DIALOGS_TIP_H_

#include <string>

#include "ui/ui.h"

namespace ostrel {

inline constexpr int kTipTemplate = 8002;
inline constexpr int kTipTextItem = 8005;
inline constexpr int kTipButtonItem = 8007;
inline constexpr int kTipTimer = 1;
inline constexpr int kTipTimerPeriodMs = 1000;
// The text buffer the tip thread copies its text into.
inline constexpr size_t kTipTextSize = 256;

class CTip : public ui::DialogController {
 public:
  CTip() = default;

  void SetCountDown(int seconds) { m_nCount = seconds; }
  // A null text gives an empty one.
  void SetTipText(const char* text) { m_strText = text != nullptr ? text : ""; }
  // Shows the tip until it closes; its result (OK).
  int DoModal() { return ui::RunDialog(this); }

  int count() const { return m_nCount; }

  int template_id() const override { return kTipTemplate; }
  void OnInitDialog(ui::DialogWindow* window) override;
  void OnCommand(ui::DialogWindow* window, int id) override;
  void OnTimer(ui::DialogWindow* window, int timer_id) override;

 private:
  std::string m_strText;
  int m_nCount = 10;
};

// The body of a tip thread: shows `text` (at most kTipTextSize - 1 bytes) in
// a tip that counts down from 10 seconds. The text is copied first, before
// any window is made. Returns 0.
int RunTipThread(const char* text);

}  // namespace ostrel

#endif  // OSTREL_DIALOGS_TIP_H_
