// The older build's new-log step: the event completed as that build does
// and appended to today's plain daily log.
#ifndef OSTREL_RELAY_OLDER_NEW_LOG_H_
#define OSTREL_RELAY_OLDER_NEW_LOG_H_

#include "ostrel/id_log.h"

namespace ostrel {

// Completes `record` in place and appends it; true when it was written.
bool RunOlderNewLogStep(ID_LOG_RECORD* record);

// The export's work: a copy of the host's 373 bytes through the step.
void WriteOlderNewLog(const void* record);

}  // namespace ostrel

#endif  // OSTREL_RELAY_OLDER_NEW_LOG_H_
