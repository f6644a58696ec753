// The stop signal of the library's worker threads: raised when the library
// is unloaded, so that a worker's waits end at once.
#ifndef OSTREL_BASE_STOP_SIGNAL_H_
#define OSTREL_BASE_STOP_SIGNAL_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ostrel {

class StopSignal {
 public:
  // Waits up to `ms` milliseconds; true as soon as the stop is raised, and
  // the worker should then return.
  bool WaitFor(int64_t ms) const {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return raised_; });
  }

  bool raised() const {
    std::lock_guard<std::mutex> lock(mu_);
    return raised_;
  }

  void Raise() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      raised_ = true;
    }
    cv_.notify_all();
  }

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool raised_ = false;
};

}  // namespace ostrel

#endif  // OSTREL_BASE_STOP_SIGNAL_H_
