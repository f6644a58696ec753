/*
 * Sets a thread's name through pthreads, cut to 15 bytes, and registers exit hooks with
 * std::atexit.
 */
#include <pthread.h>

#include <cstdlib>
#include <string>

#include "platform/thread.h"

namespace ostrel::platform {

void SetThreadName(std::thread& thread, std::string_view name) {
  const std::string cut(name.substr(0, 15));
  pthread_setname_np(thread.native_handle(), cut.c_str());
}

bool RunAtProcessExit(void (*hook)()) { return std::atexit(hook) == 0; }

}  // namespace ostrel::platform
