#include "dialogs/tip.h"

#include <cstdio>
#include <cstring>

#include "text/dialogs_tip_texts.h"

namespace ostrel {

void CTip::OnInitDialog(ui::DialogWindow* window) {
  window->SetItemText(kTipTextItem, m_strText);
  window->SetTimer(kTipTimer, kTipTimerPeriodMs);
}

void CTip::OnCommand(ui::DialogWindow* window, int id) {
  if (id == kTipButtonItem) {
    window->KillTimer(kTipTimer);
    window->EndDialog(ui::kIdOk);
    return;
  }
  DialogController::OnCommand(window, id);
}

void CTip::OnTimer(ui::DialogWindow* window, int timer_id) {
  if (timer_id != kTipTimer) return;
  // The tick after the count reached 0 closes the tip, so the last caption
  // stays up for a whole second. A negative count would never reach 0.
  if (m_nCount <= 0) {
    window->KillTimer(kTipTimer);
    window->EndDialog(ui::kIdOk);
    return;
  }
  --m_nCount;
  char caption[20];
  std::snprintf(caption, sizeof(caption), text::kTipButtonCountdown, m_nCount);
  window->SetItemText(kTipButtonItem, caption);
}

int RunTipThread(const char* text) {
  char copy[kTipTextSize] = {};
  if (text != nullptr) std::strncpy(copy, text, sizeof(copy) - 1);
  CTip tip;
  tip.SetCountDown(10);
  tip.SetTipText(copy);
  tip.DoModal();
  return 0;
}

}  // namespace ostrel
