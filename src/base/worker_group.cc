#include "base/worker_group.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "base/trace.h"
#include "platform/thread.h"

namespace ostrel {

namespace {

// How long unloading waits before it says which wait it is in.
constexpr auto kSlowStop = std::chrono::seconds(3);

// Named by its creator, so that the name is there as soon as Start returns.
void NameThread(std::thread& thread, const std::string& name) {
  platform::SetThreadName(thread, name);
}

}  // namespace

bool WorkerGroup::Start(const std::string& name, WorkerBody body) {
  std::lock_guard<std::mutex> lock(mu_);
  ++running_;
  try {
    threads_.emplace_back([this, body = std::move(body)] { Run(body); });
  } catch (const std::system_error& e) {
    --running_;
    QelTrace("worker %s not started: %s", name.c_str(), e.what());
    return false;
  }
  NameThread(threads_.back(), name);
  return true;
}

void WorkerGroup::Run(const WorkerBody& body) {
  body(stop_);
  std::lock_guard<std::mutex> lock(mu_);
  --running_;
  returned_.notify_all();
}

void WorkerGroup::StopAndJoin() {
  stop_.Raise();
  std::vector<std::thread> threads;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // A worker that ends the process (exit) stops the others, not itself.
    const std::thread::id me = std::this_thread::get_id();
    const size_t callers = std::count_if(threads_.begin(), threads_.end(),
                                         [me](const std::thread& t) { return t.get_id() == me; });
    if (!returned_.wait_for(lock, kSlowStop, [&] { return running_ == callers; })) {
      QelTrace("unloading waits for %zu worker thread(s)", running_ - callers);
    }
    threads.swap(threads_);
  }
  for (std::thread& t : threads) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

size_t WorkerGroup::running() const {
  std::lock_guard<std::mutex> lock(mu_);
  return running_;
}

}  // namespace ostrel
