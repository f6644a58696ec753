/*
 * Turns SIGINT and SIGTERM into a byte written to a pipe, so that a thread can poll for a stop
 * request together with standard input. CatchStopRequests makes the pipe and installs the handler;
 * the handler runs the optional callback and then writes; WaitForInputOrStop polls the read end.
 * Nothing here reads the pipe, so once a request is noted the pipe stays readable and every later
 * wait returns kStop.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/stop_request.h"
#include "platform/system_call.h"

namespace ostrel::platform {

namespace {

// The handler only writes a byte here (the self-pipe trick): it may do
// nothing that is not async-signal-safe.
int g_stop_pipe[2] = {-1, -1};
std::atomic<void (*)()> g_on_stop{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free, "read in a signal handler");

void OnStopSignal(int) {
  // write may change errno, and the interrupted code may be about to read it.
  const int saved = errno;
  if (void (*callback)() = g_on_stop.load(); callback != nullptr) callback();
  const char byte = 1;
  // The pipe is non-blocking, so a full pipe makes this write fail rather than hang the handler,
  // and the bytes already in it keep it readable.
  ssize_t ignored = write(g_stop_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

Status CatchStopRequests() {
  // The pipe is made only once; a repeated call only installs the handlers again.
  if (g_stop_pipe[0] < 0 && pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    return Status::SystemError(errno, "pipe for stop requests");
  }
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    if (sigaction(signal, &action, nullptr) != 0) {
      return Status::SystemError(errno, "catch signal " + std::to_string(signal));
    }
  }
  return Status();
}

void OnStopRequest(void (*callback)()) { g_on_stop.store(callback); }

ConsoleEvent WaitForInputOrStop(bool watch_input) {
  // poll ignores a negative descriptor, so without watch_input only the pipe is watched. The pipe
  // is listed first, so a stop wins over input.
  pollfd fds[2] = {{g_stop_pipe[0], POLLIN, 0}, {watch_input ? STDIN_FILENO : -1, POLLIN, 0}};
  for (;;) {
    if (RetryOnEintr(FaultKind::kFile, [&] { return poll(fds, 2, -1); }) < 0) {
      return ConsoleEvent::kError;
    }
    if (fds[0].revents != 0) return ConsoleEvent::kStop;
    // POLLHUP or POLLERR on standard input counts as input too; the read that follows shows the
    // end or the error.
    if (fds[1].revents != 0) return ConsoleEvent::kInput;
  }
}

int64_t ReadStandardInput(char* buffer, size_t size) {
  return RetryOnEintr(FaultKind::kFile, [&] { return read(STDIN_FILENO, buffer, size); });
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

}  // namespace ostrel::platform
