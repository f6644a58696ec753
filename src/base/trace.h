// The debug trace: each entry goes to the debugger output and, as one dated
// line followed by an empty line, to "qelidlog.txt" at the system root.
#ifndef OSTREL_BASE_TRACE_H_
#define OSTREL_BASE_TRACE_H_

namespace ostrel {

// printf conventions; messages longer than 10239 characters are cut. Entries
// of concurrent callers never mix within a line.
void QelTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Closes the trace file for good: later entries reach the debugger output
// only. Runs when the library is unloaded, after everything else that may
// trace, since an entry made after it would open the file again and leave
// the handle behind in memory the unloaded library no longer reaches.
void CloseTraceFile();

}  // namespace ostrel

#endif  // OSTREL_BASE_TRACE_H_
