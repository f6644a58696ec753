// The C functions that libostrel.so exports. Hosts bind by these names and
// calling conventions. Results: 1 success, 0 failure, unless noted.
#ifndef OSTREL_OSTREL_H_
#define OSTREL_OSTREL_H_

#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Uploads today's unread ID-log records to the centre at host:port.
OSTREL_EXPORT int OSTREL_STDCALL QelUp(char* centre_host, int centre_port);

// What one upload run did, for a host that tells its operator.
struct OstrelUploadReport {
  int confirmed;       // records the centre confirmed, now marked read
  int skipped;         // records without a card number, marked read unsent
  int damaged_frames;  // damaged frames set aside and stepped past, unsent
  int damaged_logs;    // logs with a damaged header, left unread and unsent
};

// QelUp, with what the run did in `report` (when not null; zeros when no
// run took place).
OSTREL_EXPORT int OSTREL_STDCALL OstrelUpload(char* centre_host, int centre_port,
                                              struct OstrelUploadReport* report);

// Sends the check text to the centre: 2 it answered "OK...", 1 "Error...",
// 0 no answer or any other.
OSTREL_EXPORT int OSTREL_STDCALL QelVerifyBarID(const char* centre_host, int centre_port,
                                                const char* check_text);

// Opening handshake with the centre and its close marker.
OSTREL_EXPORT int OSTREL_STDCALL QelHandShake(const char* centre_host, int centre_port);

// Hands one 373-byte log-on or log-off record to the event pipeline. 1.
OSTREL_EXPORT int OSTREL_STDCALL QelWriteNewLog(const void* record);

// Records in the daily ID log `day_offset` days from today; -1 on failure.
OSTREL_EXPORT int OSTREL_STDCALL GetQelIdLogCount(int day_offset);

// Records of that log already uploaded; -1 on failure.
OSTREL_EXPORT int OSTREL_STDCALL GetQelIdLogReadCount(int day_offset);

// 1 when a TCP connection to host:port can be made, else 0; a message text in
// `message` (at most `message_size` bytes) either way.
OSTREL_EXPORT int OSTREL_STDCALL CheckSpecifyCommPort(const char* host, int port, char* message,
                                                      int message_size);

// "ip:port" of the download server into `buffer`.
OSTREL_EXPORT int OSTREL_STDCALL GetZodDownloadServer(char* buffer, unsigned buffer_size);

// Stores the cafe's machine counts for the machine report. Always 1.
OSTREL_EXPORT int OSTREL_STDCALL QelWriteMachineInfo(int machines, int online_clients,
                                                     int online_machines);

// Sends a registration to the cafe's hardware-audit server: 1 it answered
// "OK", 3 "ACT", 4 "OFF", 2 any other text, 0 no answer or sending failed
// (also -2, -1), -3 it cannot be reached. The message for
// the result goes into `message` (GBK, at least 24 bytes) when not null.
// `reserved` is not used; `text8` holds at most 8 characters.
OSTREL_EXPORT int OSTREL_STDCALL QelSendRegInfoToHwAudit(const char* user_name, int cert_type,
                                                         const char* cert_number,
                                                         const char* card_number, int reserved,
                                                         const char* company, int card_kind,
                                                         const char* text8, char* message);

// The hardware-audit server address dialog: 1 when the operator confirmed
// the cafe's identity the server sent (the address is then stored), 2 when
// cancelled or the server did not answer, -1 when it cannot be shown.
OSTREL_EXPORT int ShowSetAuditIP_idlog(void);

// 1 when the library's start-up refused (an uninitialised version
// configuration), else 0. A library cannot refuse its own load here, so it
// stays loaded but inert, and a host that must not run so asks this.
OSTREL_EXPORT int OstrelLoadRefused(void);

// Tells the library that its host is ending: every exchange with the centre
// that waits (a connect, a send, a reply) ends at once as failed, and later
// ones fail at once. Safe to call from a signal handler.
OSTREL_EXPORT void OstrelStop(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // OSTREL_OSTREL_H_
