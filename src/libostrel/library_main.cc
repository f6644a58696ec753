// What runs when a process loads and unloads libostrel.so.
#include "libostrel/application.h"

__attribute__((constructor)) static void OstrelLoaded() {
  ostrel::StartLibrary(ostrel::FullProfile());
}

__attribute__((destructor)) static void OstrelUnloaded() { ostrel::StopLibrary(); }
