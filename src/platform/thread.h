// Thread names, and work for the process's normal exit.
#ifndef OSTREL_PLATFORM_THREAD_H_
#define OSTREL_PLATFORM_THREAD_H_

#include <string_view>
#include <thread>

namespace ostrel::platform {

// Names `thread` for debuggers and process listings; the system keeps the
// first 15 bytes. Best effort: a name that can't be set is no error.
void SetThreadName(std::thread& thread, std::string_view name);

// Runs `hook` when the process exits normally (returns from main or calls
// exit), after the static objects made after this call are destroyed and
// before those made earlier are. False when no more hooks can be registered.
bool RunAtProcessExit(void (*hook)());

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_THREAD_H_
