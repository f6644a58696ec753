// The threads that the event pipeline starts for one event each (the audit
// library bridge, the unactivated-card warning, the machine-change tip).
// Each ends by itself; a finished thread is joined when the next one starts,
// and unloading the library raises the stop signal and joins the rest.
#ifndef OSTREL_RELAY_EVENT_THREADS_H_
#define OSTREL_RELAY_EVENT_THREADS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/stop_signal.h"

namespace ostrel {

class EventThreads {
 public:
  using Body = std::function<void(const StopSignal& stop)>;

  EventThreads();
  ~EventThreads() { StopAndJoin(); }
  EventThreads(const EventThreads&) = delete;
  EventThreads& operator=(const EventThreads&) = delete;

  // Starts `body` on a thread of its own. False when the thread can't be
  // made or the threads are stopping.
  bool Start(Body body);

  // Raises the stop signal and joins every thread that ends within
  // `grace_ms`. Every wait of an event thread on a peer has a time-out and a
  // tip closes by itself within 11 s; only a thread still waiting for the
  // operator (a message box) can outlast the grace, and it is left to end
  // with the process.
  void StopAndJoin(int64_t grace_ms = 12000);

  // Threads whose body has not returned yet.
  size_t running() const;

 private:
  struct Shared;
  // Shared with the threads, so that one left running at unload never
  // touches freed memory of this object.
  std::shared_ptr<Shared> shared_;
};

// Starts a thread of the pipeline of this process; false when it can't be
// made or the library is being unloaded.
bool StartEventThread(EventThreads::Body body);
// The pipeline's threads still running.
size_t RunningEventThreads();

}  // namespace ostrel

#endif  // OSTREL_RELAY_EVENT_THREADS_H_
