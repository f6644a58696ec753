// Every C function libostrel.so exports. Each is a thin shell over a
// subsystem's C++ interface: a library that start-up left inert answers with
// its failure result, and nothing thrown below escapes to the host.
#include "base/library_state.h"
#include "centre/download_server.h"
#include "centre/link_checks.h"
#include "dialogs/audit_ip_dlg.h"
#include "hwaudit/reg_info.h"
#include "libostrel/guarded.h"
#include "ostrel/id_log.h"
#include "ostrel/ostrel.h"
#include "relay/host_exit.h"
#include "relay/write_new_log.h"
#include "report/machine_counts.h"
#include "upload/handshake.h"
#include "upload/upload_run.h"

using ostrel::GuardedExport;

extern "C" {

// The same upload as OstrelUpload without the counts; 0 when the library is inert or the upload
// throws.
OSTREL_EXPORT int OSTREL_STDCALL QelUp(char* centre_host, int centre_port) {
  return GuardedExport(0, [&] { return ostrel::RunUpload(centre_host, centre_port).result(); });
}

OSTREL_EXPORT int OSTREL_STDCALL OstrelUpload(char* centre_host, int centre_port,
                                              OstrelUploadReport* report) {
  // The report is cleared before the inert check, so a refused or throwing call leaves it all
  // zero; it is filled only once RunUpload has returned.
  if (report != nullptr) *report = {};
  return GuardedExport(0, [&] {
    const ostrel::UploadRunResult run = ostrel::RunUpload(centre_host, centre_port);
    if (report != nullptr) {
      report->confirmed = run.progress.confirmed;
      report->skipped = run.progress.skipped;
      report->damaged_frames = run.progress.damaged_frames;
      report->damaged_logs = run.progress.damaged_logs;
    }
    return run.result();
  });
}

OSTREL_EXPORT int OSTREL_STDCALL QelVerifyBarID(const char* centre_host, int centre_port,
                                                const char* check_text) {
  return GuardedExport(0,
                       [&] { return ostrel::VerifyBarId(centre_host, centre_port, check_text); });
}

OSTREL_EXPORT int OSTREL_STDCALL QelHandShake(const char* centre_host, int centre_port) {
  return GuardedExport(0, [&] { return ostrel::HandShake(centre_host, centre_port); });
}

OSTREL_EXPORT int OSTREL_STDCALL QelWriteNewLog(const void* record) {
  // A null record returns 1 at once, before the library's state is looked at.
  if (record == nullptr) return 1;
  // The event is as far as it got when something throws; the result is 1
  // either way.
  GuardedExport(1, [&] {
    // Made before the write and destroyed on every way out of the lambda, including a throw.
    ostrel::EventInProgress in_progress;
    ostrel::WriteNewLog(record);
    return 1;
  });
  return 1;
}

// The counts only read the logs, so they answer even while the library is
// inert.
OSTREL_EXPORT int OSTREL_STDCALL GetQelIdLogCount(int day_offset) {
  // A temporary store object made for this one call; any exception gives -1 in place of a count.
  try {
    return CQelKavenorIDLog().GetRecordCount(day_offset);
  } catch (...) {
    return -1;
  }
}

OSTREL_EXPORT int OSTREL_STDCALL GetQelIdLogReadCount(int day_offset) {
  try {
    return CQelKavenorIDLog().GetReadCount(day_offset);
  } catch (...) {
    return -1;
  }
}

OSTREL_EXPORT int OSTREL_STDCALL CheckSpecifyCommPort(const char* host, int port, char* message,
                                                      int message_size) {
  return GuardedExport(0, [&] { return ostrel::CheckPort(host, port, message, message_size); });
}

OSTREL_EXPORT int OSTREL_STDCALL GetZodDownloadServer(char* buffer, unsigned buffer_size) {
  return GuardedExport(0, [&] { return ostrel::DownloadServer(buffer, buffer_size); });
}

OSTREL_EXPORT int OSTREL_STDCALL QelWriteMachineInfo(int machines, int online_clients,
                                                     int online_machines) {
  // WriteMachineCounts' result is dropped: the host always gets 1, even when the library is inert
  // or the write throws.
  GuardedExport(1, [&] {
    return ostrel::WriteMachineCounts({machines, online_clients, online_machines});
  });
  return 1;
}

OSTREL_EXPORT int OSTREL_STDCALL QelSendRegInfoToHwAudit(const char* user_name, int cert_type,
                                                         const char* cert_number,
                                                         const char* card_number, int reserved,
                                                         const char* company, int card_kind,
                                                         const char* text8, char* message) {
  (void)reserved;
  // The reserved argument is never passed on; every other argument goes into the RegInfo
  // unchanged, null pointers included.
  return GuardedExport(0, [&] {
    ostrel::RegInfo info;
    info.user_name = user_name;
    info.cert_type = cert_type;
    info.cert_number = cert_number;
    info.card_number = card_number;
    info.company = company;
    info.card_kind = card_kind;
    info.text8 = text8;
    return ostrel::SendRegInfo(info, message);
  });
}

OSTREL_EXPORT int ShowSetAuditIP_idlog(void) {
  // -1 when the library is inert or the dialog throws, else the dialog's own result.
  return GuardedExport(-1, [] { return ostrel::CAuditIPDlg().DoModal(); });
}

// Not guarded, so it answers even after a refused start-up: 1 means refused.
OSTREL_EXPORT int OstrelLoadRefused(void) { return ostrel::LibraryRefused() ? 1 : 0; }

// Only raises the stopping flag; the workers are joined later, when StopLibrary runs ExitInstance.
OSTREL_EXPORT void OstrelStop(void) { ostrel::RaiseLibraryStopping(); }

}  // extern "C"
