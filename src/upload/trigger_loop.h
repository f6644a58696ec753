// The loop both builds' upload triggers share.
#ifndef OSTREL_UPLOAD_TRIGGER_LOOP_H_
#define OSTREL_UPLOAD_TRIGGER_LOOP_H_

#include <cstdint>
#include <functional>

#include "base/stop_signal.h"
#include "upload/upload_loop.h"

namespace ostrel {

using TriggeredRun =
    std::function<void(const char* host, int port, const UploadObserver& until_stopped)>;

// Reads the centre of the address configuration once, then calls `run` with
// it every period until `stop` is raised; the observer it is given ends a run
// after its current record once `stop` is raised.
void RunEveryPeriod(const StopSignal& stop, int64_t period_ms, const TriggeredRun& run);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_TRIGGER_LOOP_H_
