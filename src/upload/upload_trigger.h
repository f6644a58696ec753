// The upload trigger: a worker of the registration client that starts an
// upload whenever the daily log has records the centre has not confirmed.
#ifndef OSTREL_UPLOAD_UPLOAD_TRIGGER_H_
#define OSTREL_UPLOAD_UPLOAD_TRIGGER_H_

#include <cstdint>

#include "base/stop_signal.h"

namespace ostrel {

inline constexpr int64_t kUploadTriggerPeriodMs = 15000;

// True when today's plain daily log (yesterday's when today's name cannot be
// formed) has a header whose upload read pointer lies before its end.
bool UploadPending();

// The worker. The address configuration is read once, at start; then every
// period an upload to its centre runs when one is pending. An upload in
// progress ends after its current record when `stop` is raised.
void RunUploadTrigger(const StopSignal& stop);
// The same with another period (for tests).
void RunUploadTriggerEvery(const StopSignal& stop, int64_t period_ms);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_UPLOAD_TRIGGER_H_
