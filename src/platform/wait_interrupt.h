// One process-wide interrupt for the waits of the socket calls: once raised,
// a connect, send or receive that waits ends at once, and later ones fail at
// once, until it is cleared. The library raises it when it stops, so that no
// exchange with a slow or silent peer holds a stopping process.
#ifndef OSTREL_PLATFORM_WAIT_INTERRUPT_H_
#define OSTREL_PLATFORM_WAIT_INTERRUPT_H_

namespace ostrel::platform {

// Safe to call from a signal handler.
void InterruptAllWaits();
void ClearWaitInterrupt();
bool WaitsInterrupted();

// The error code of a wait that the interrupt ended.
#if defined(_WIN32)
inline constexpr int kSocketErrorInterrupted = 10004;  // WSAEINTR
#else
inline constexpr int kSocketErrorInterrupted = 125;  // ECANCELED
#endif

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_WAIT_INTERRUPT_H_
