// The library's worker threads: each runs until the library is unloaded,
// when the group raises their stop signal and joins them, so no thread is
// left running code of an unloaded library.
#ifndef OSTREL_BASE_WORKER_GROUP_H_
#define OSTREL_BASE_WORKER_GROUP_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/stop_signal.h"

namespace ostrel {

// A worker's body. It returns when `stop` is raised: every wait of a worker
// goes through stop.WaitFor, and every blocking call it makes has its own
// time-out, so joining the group takes at most one such time-out. Unloading
// holds the loader's lock, so a worker must not load or unload libraries.
using WorkerBody = std::function<void(const StopSignal& stop)>;

class WorkerGroup {
 public:
  WorkerGroup() = default;
  ~WorkerGroup() { StopAndJoin(); }
  WorkerGroup(const WorkerGroup&) = delete;
  WorkerGroup& operator=(const WorkerGroup&) = delete;

  // Starts `body` on a thread of its own, named `name` (at most 15
  // characters show). False, and traced, when the thread cannot be created;
  // the group goes on without it.
  bool Start(const std::string& name, WorkerBody body);

  // Raises the stop signal and waits until every worker has returned.
  // Workers started later are stopped at once.
  void StopAndJoin();

  // Workers whose body has not yet returned.
  size_t running() const;

 private:
  void Run(const WorkerBody& body);

  StopSignal stop_;
  mutable std::mutex mu_;
  std::condition_variable returned_;
  size_t running_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_WORKER_GROUP_H_
