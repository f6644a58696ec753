/*
 * Ends the process at once, after flushing every open C stdio output stream.
 */
#include <unistd.h>

#include <cstdio>

#include "platform/process_exit.h"

namespace ostrel::platform {

void EndProcessNow(int status) {
  std::fflush(nullptr);
  // _exit does not flush stdio buffers itself, so the flush above must come first.
  _exit(status);
}

}  // namespace ostrel::platform
