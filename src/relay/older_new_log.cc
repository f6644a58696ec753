#include "relay/older_new_log.h"

#include <cstring>

#include "base/time_text.h"
#include "idlog/log_writer.h"
#include "platform/local_time.h"

namespace ostrel {

bool RunOlderNewLogStep(ID_LOG_RECORD* record) {
  if (record->event_time[0] == '\0') {
    FormatTimeText(static_cast<long>(platform::NowSeconds()), record->event_time);
  }
  return idlog::Writer().AppendOlderDaily(record, sizeof *record);
}

void WriteOlderNewLog(const void* record) {
  ID_LOG_RECORD copy;
  std::memcpy(&copy, record, sizeof copy);
  RunOlderNewLogStep(&copy);
}

}  // namespace ostrel
