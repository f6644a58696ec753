// Whether the library's start-up let it run. A library cannot refuse its own
// load here: when start-up refuses (an uninitialised version configuration),
// the library stays loaded but inert. It starts no thread, every export that
// has a failure result returns it at once, and those that have none
// (QelWriteNewLog) do nothing and return 1.
#ifndef OSTREL_BASE_LIBRARY_STATE_H_
#define OSTREL_BASE_LIBRARY_STATE_H_

namespace ostrel {

// True once start-up has refused. Exports check it first.
bool LibraryRefused();
void SetLibraryRefused(bool refused);

// True once the library or its host is stopping (the library is unloaded,
// the host was told to end). Raising it ends every wait of a connect, send or
// receive in the process at once, so that no slow or silent centre holds the
// stop; exchanges started later fail at once. Safe in a signal handler.
void RaiseLibraryStopping();
// Lets exchanges run again (the library starts anew in the same process).
void ClearLibraryStopping();
bool LibraryStopping();

}  // namespace ostrel

#endif  // OSTREL_BASE_LIBRARY_STATE_H_
