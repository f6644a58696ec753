// Ending the host from a worker thread while the host may be inside
// QelWriteNewLog. Events already running get a short grace to finish their
// write, new ones wait, then the process ends without running destructors
// under the host's threads.
#ifndef OSTREL_RELAY_HOST_EXIT_H_
#define OSTREL_RELAY_HOST_EXIT_H_

namespace ostrel {

// Marks one QelWriteNewLog call for its lifetime. Once the host is ending,
// a new call waits here until the process is gone.
class EventInProgress {
 public:
  EventInProgress();
  ~EventInProgress();
  EventInProgress(const EventInProgress&) = delete;
  EventInProgress& operator=(const EventInProgress&) = delete;
};

// Waits at most 2 s for the events in progress, then ends the process with
// `status`.
[[noreturn]] void EndHostAfterEvents(int status);

}  // namespace ostrel

#endif  // OSTREL_RELAY_HOST_EXIT_H_
