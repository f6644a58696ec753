// The count exports: each on a store object of its own.
#include "ostrel/id_log.h"
#include "ostrel/ostrel.h"

extern "C" OSTREL_EXPORT int OSTREL_STDCALL GetQelIdLogCount(int day_offset) {
  CQelKavenorIDLog log;
  return log.GetRecordCount(day_offset);
}

extern "C" OSTREL_EXPORT int OSTREL_STDCALL GetQelIdLogReadCount(int day_offset) {
  CQelKavenorIDLog log;
  return log.GetReadCount(day_offset);
}
