// The exported classes' rule: no exception leaves an operation.
#ifndef OSTREL_LIBOSTREL_GUARDED_H_
#define OSTREL_LIBOSTREL_GUARDED_H_

#include "base/library_state.h"

namespace ostrel {

// The operation's result, or `failure` when it throws.
template <typename Result, typename Operation>
Result Guarded(Result failure, Operation operation) {
  try {
    return operation();
  } catch (...) {
    return failure;
  }
}

// The C exports' rule, in both builds: `body`'s result, or `failure` when
// start-up left the library inert or `body` throws.
template <typename Body>
int GuardedExport(int failure, Body body) {
  try {
    if (LibraryRefused()) return failure;
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace ostrel

#endif  // OSTREL_LIBOSTREL_GUARDED_H_
