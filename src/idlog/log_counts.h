// Counts of the plain daily logs, read under the log mutex. Day 0 is today,
// -1 yesterday.
#ifndef OSTREL_IDLOG_LOG_COUNTS_H_
#define OSTREL_IDLOG_LOG_COUNTS_H_

#include "ostrel/id_log.h"

namespace ostrel::idlog {

// Records in the day's log, and those behind its upload and hardware-audit
// read pointers. -1 on any failure, a header that names no known format
// version included (its frames can't be counted).
int RecordCount(int day_offset);
int UploadedCount(int day_offset);
int AuditedCount(int day_offset);

// Today's header into `head`: 1, 0 when the file is missing or short, -1
// when no name can be formed.
int LoadTodayHeader(ID_HEAD_LOG* head);

}  // namespace ostrel::idlog

#endif  // OSTREL_IDLOG_LOG_COUNTS_H_
