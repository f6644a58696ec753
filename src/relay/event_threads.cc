/*
 * Runs each event body on its own std::thread and keeps the threads in a map that the threads
 * share through a shared_ptr. When a body returns, its thread records its id in done and signals.
 * Start joins those finished threads before adding another. StopAndJoin raises the stop signal,
 * waits out the grace, joins the threads that finished and detaches the rest. One process-wide
 * instance backs StartEventThread and RunningEventThreads.
 */
#include "relay/event_threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "base/trace.h"

namespace ostrel {

struct EventThreads::Shared {
  StopSignal stop;
  std::mutex mu;
  std::condition_variable changed;
  std::map<uint64_t, std::thread> threads;
  std::set<uint64_t> done;  // ids whose body has returned
  // Ids are never reused, so an id in done names at most one thread.
  uint64_t next_id = 0;
  // Set once by StopAndJoin and never cleared, so every later Start returns false.
  bool stopping = false;

  // A done thread has only its return left to run, so joining it is quick.
  void JoinFinishedLocked() {
    for (uint64_t id : done) {
      auto it = threads.find(id);
      // A thread detached by StopAndJoin can still add its id after its map entry is gone.
      if (it == threads.end()) continue;
      it->second.join();
      threads.erase(it);
    }
    done.clear();
  }
};

EventThreads::EventThreads() : shared_(std::make_shared<Shared>()) {}

bool EventThreads::Start(Body body) {
  Shared& s = *shared_;
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.stopping) return false;
  s.JoinFinishedLocked();
  // The id is taken before the thread exists; if creation throws, that id stays unused.
  uint64_t id = s.next_id++;
  try {
    s.threads.emplace(id, std::thread([shared = shared_, id, body = std::move(body)] {
                        body(shared->stop);
                        std::lock_guard<std::mutex> lock(shared->mu);
                        shared->done.insert(id);
                        shared->changed.notify_all();
                      }));
  } catch (const std::system_error& e) {
    QelTrace("event thread not started: %s", e.what());
    return false;
  }
  return true;
}

void EventThreads::StopAndJoin(int64_t grace_ms) {
  Shared& s = *shared_;
  // Raised before the wait, so the bodies can start ending during the grace.
  s.stop.Raise();
  std::unique_lock<std::mutex> lock(s.mu);
  s.stopping = true;
  const auto self = std::this_thread::get_id();
  // Wakes when every other thread is done or grace_ms has passed; an early wake checks the
  // predicate again.
  s.changed.wait_for(lock, std::chrono::milliseconds(grace_ms), [&] {
    for (const auto& [id, thread] : s.threads) {
      // A thread that ends the process cannot wait for itself.
      if (s.done.count(id) == 0 && thread.get_id() != self) return false;
    }
    return true;
  });
  // Only the threads that finished in time are joined; the rest are detached, so this call never
  // waits beyond the grace.
  s.JoinFinishedLocked();
  size_t waiting = 0;
  for (auto& [id, thread] : s.threads) {
    waiting += thread.get_id() != self ? 1 : 0;
    thread.detach();
  }
  s.threads.clear();
  if (waiting > 0) QelTrace("%zu event thread(s) still waiting at unload", waiting);
}

size_t EventThreads::running() const {
  Shared& s = *shared_;
  std::lock_guard<std::mutex> lock(s.mu);
  size_t count = 0;
  for (const auto& [id, thread] : s.threads) count += s.done.count(id) == 0 ? 1 : 0;
  return count;
}

namespace {

// A plain atomic, so it can still be read after the static RelayThreads has been destroyed.
std::atomic<bool> g_relay_threads_stopped{false};

// The pipeline's threads, stopped and joined when the library is unloaded or
// the process ends; an event that comes later starts none.
struct RelayThreads {
  EventThreads threads;
  // Set in the destructor body, which runs before the member's own destructor stops and joins the
  // threads.
  ~RelayThreads() { g_relay_threads_stopped = true; }
};

RelayThreads& TheRelayThreads() {
  static RelayThreads relay;
  return relay;
}

}  // namespace

bool StartEventThread(EventThreads::Body body) {
  if (g_relay_threads_stopped) return false;
  return TheRelayThreads().threads.Start(std::move(body));
}

size_t RunningEventThreads() {
  return g_relay_threads_stopped ? 0 : TheRelayThreads().threads.running();
}

}  // namespace ostrel
