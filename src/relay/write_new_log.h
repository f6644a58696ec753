// The host's entry for one log-on or log-off event.
#ifndef OSTREL_RELAY_WRITE_NEW_LOG_H_
#define OSTREL_RELAY_WRITE_NEW_LOG_H_

namespace ostrel {

// Runs one 373-byte record through the pipeline and hands it to the bridges
// the version configuration switches on. The host's record is only read.
void WriteNewLog(const void* record);

}  // namespace ostrel

#endif  // OSTREL_RELAY_WRITE_NEW_LOG_H_
