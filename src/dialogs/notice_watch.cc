/*
 * Polls the hardware-audit server for notices and shows the notice dialog while unacknowledged
 * ones wait. The dialog is the one that moves the shown count on, so an acknowledged notice does
 * not reopen the dialog in later cycles.
 */
#include "dialogs/notice_watch.h"

#include "dialogs/notice_dlg.h"
#include "hwaudit/audit_client.h"
#include "hwaudit/notice_file.h"
#include "hwaudit/older_audit.h"

namespace ostrel {

bool RunNoticeCycle(const NoticeWatchOptions& options) {
  CHwAuditClient client(options.socket_timeout_ms);
  client.QueryNotices(options.notice_path);
  client.Close();
  uint32_t shown = 0;
  uint32_t count = 0;
  {
    CNoticeFile file;
    file.Open(false, options.notice_path);
    shown = file.GetShownCount();
    count = file.GetCount();
  }
  // Only a total above the shown count opens the dialog; RunOlderNoticeCycle tests for any
  // difference instead.
  if (count <= shown) return false;
  CNoticeDlg dialog(options.notice_path);
  dialog.DoModal();
  return true;
}

void RunNoticeWatchWith(const StopSignal& stop, const NoticeWatchOptions& options) {
  // The first cycle runs before any wait, and a true WaitFor ends the loop.
  do {
    RunNoticeCycle(options);
  } while (!stop.WaitFor(options.period_ms));
}

void RunNoticeWatch(const StopSignal& stop) { RunNoticeWatchWith(stop, {}); }

bool RunOlderNoticeCycle(const NoticeWatchOptions& options) {
  QueryOlderNotices(options.notice_path);
  uint32_t shown = 0;
  uint32_t count = 0;
  {
    CNoticeFile file;
    file.Open(false, options.notice_path);
    shown = file.GetShownCount();
    count = file.GetCount();
  }
  if (count == shown) return false;
  CNoticeDlg dialog(options.notice_path);
  dialog.DoModal();
  return true;
}

void RunOlderNoticeWatch(const StopSignal& stop) {
  do {
    RunOlderNoticeCycle({});
  } while (!stop.WaitFor(kNoticeWatchPeriodMs));
}

}  // namespace ostrel
