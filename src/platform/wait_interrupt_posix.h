// What the POSIX socket calls need of the wait interrupt.
#ifndef OSTREL_PLATFORM_WAIT_INTERRUPT_POSIX_H_
#define OSTREL_PLATFORM_WAIT_INTERRUPT_POSIX_H_

namespace ostrel::platform::internal {

// An eventfd that is readable while the interrupt is raised, for poll(); -1
// when none could be made (then only WaitsInterrupted() tells).
int WaitInterruptFd();

}  // namespace ostrel::platform::internal

#endif  // OSTREL_PLATFORM_WAIT_INTERRUPT_POSIX_H_
