// Ending the whole process from any thread.
#ifndef OSTREL_PLATFORM_PROCESS_EXIT_H_
#define OSTREL_PLATFORM_PROCESS_EXIT_H_

namespace ostrel::platform {

// Flushes standard I/O and ends the process with `status` at once, without
// running static destructors or exit handlers: other threads may still be
// using what those would free (ExitProcess stops them first; exit() does not).
[[noreturn]] void EndProcessNow(int status);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_PROCESS_EXIT_H_
