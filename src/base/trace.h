// The debug trace: each entry goes to the debugger output and, as one dated
// line followed by an empty line, to "qelidlog.txt" at the system root.
#ifndef OSTREL_FRAME_TRACE_H_
#define OSTREL_FRAME_TRACE_H_

namespace ostrel {

// printf conventions; messages longer than 10239 characters are cut. Entries
// of concurrent callers never mix within a line.
void QelTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ostrel

#endif  // OSTREL_FRAME_TRACE_H_
