// The running process's identity. A forked child has its own, so state kept
// per process (handles to named objects, which a child would otherwise
// share with its parent) can tell the two apart.
#ifndef OSTREL_PLATFORM_PROCESS_ID_H_
#define OSTREL_PLATFORM_PROCESS_ID_H_

#include <cstdint>

namespace ostrel::platform {

int64_t CurrentProcessId();

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_PROCESS_ID_H_
