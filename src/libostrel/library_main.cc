// What runs when a process loads and unloads libostrel.so.
#include "frame/application.h"
#include "frame/library_state.h"
#include "ostrel/ostrel.h"

__attribute__((constructor)) static void OstrelLoaded() { ostrel::StartLibrary(); }

__attribute__((destructor)) static void OstrelUnloaded() { ostrel::StopLibrary(); }

extern "C" OSTREL_EXPORT int OstrelLoadRefused(void) { return ostrel::LibraryRefused() ? 1 : 0; }
