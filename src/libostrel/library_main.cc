// What runs when a process loads and unloads libostrel.so.
#include "libostrel/application.h"
#include "localdb/lookup_index.h"

__attribute__((constructor)) static void OstrelLoaded() {
  ostrel::StartLibrary(ostrel::FullProfile());
}

// The lookup indexes are the library's largest memory; an unloaded library
// leaves none behind.
__attribute__((destructor)) static void OstrelUnloaded() {
  ostrel::StopLibrary();
  ostrel::LookupIndex::Shared().Clear();
}
