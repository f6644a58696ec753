// A console host's stop request: SIGINT or SIGTERM here (Ctrl+C or the
// console closing on Windows), and standard input, waited for together.
#ifndef OSTREL_PLATFORM_STOP_REQUEST_H_
#define OSTREL_PLATFORM_STOP_REQUEST_H_

#include <cstddef>
#include <cstdint>

#include "platform/status.h"

namespace ostrel::platform {

// From now on a stop request is only noted, for WaitForInputOrStop, instead
// of ending the process. Call once, before starting threads.
Status CatchStopRequests();

// Called in the signal handler at each stop request from now on (null: none),
// so a host can end waits that WaitForInputOrStop does not see: it must be
// async-signal-safe.
void OnStopRequest(void (*callback)());

enum class ConsoleEvent { kInput, kStop, kError };

// Waits for a stop request, or, while `watch_input`, for standard input to
// have data or reach its end. A stop request noted before counts.
ConsoleEvent WaitForInputOrStop(bool watch_input);

// One read of standard input: the count read, 0 at its end, -1 on error.
int64_t ReadStandardInput(char* buffer, size_t size);

// True when standard output is a terminal (a progress line may redraw).
bool StandardOutputIsTerminal();

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_STOP_REQUEST_H_
