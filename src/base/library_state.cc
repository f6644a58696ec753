#include "base/library_state.h"

#include <atomic>

namespace ostrel {

namespace {
std::atomic<bool> g_refused{false};
}

bool LibraryRefused() { return g_refused.load(); }

void SetLibraryRefused(bool refused) { g_refused.store(refused); }

}  // namespace ostrel
