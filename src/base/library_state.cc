#include "base/library_state.h"

#include <atomic>

#include "platform/wait_interrupt.h"

namespace ostrel {

namespace {
std::atomic<bool> g_refused{false};
}

bool LibraryRefused() { return g_refused.load(); }

void SetLibraryRefused(bool refused) { g_refused.store(refused); }

// The platform's wait interrupt is the stopping state itself, so that no
// second flag can disagree with it.
void RaiseLibraryStopping() { platform::InterruptAllWaits(); }

void ClearLibraryStopping() { platform::ClearWaitInterrupt(); }

bool LibraryStopping() { return platform::WaitsInterrupted(); }

}  // namespace ostrel
