#include "relay/host_exit.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/process_exit.h"

namespace ostrel {

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
int g_in_progress = 0;
bool g_ending = false;

}  // namespace

EventInProgress::EventInProgress() {
  std::unique_lock<std::mutex> lock(g_mutex);
  // The ending thread ends the process; this one is stopped here, as the
  // Windows host's threads are by ExitProcess.
  g_changed.wait(lock, [] { return !g_ending; });
  ++g_in_progress;
}

EventInProgress::~EventInProgress() {
  std::lock_guard<std::mutex> lock(g_mutex);
  --g_in_progress;
  g_changed.notify_all();
}

void EndHostAfterEvents(int status) {
  {
    std::unique_lock<std::mutex> lock(g_mutex);
    g_ending = true;
    g_changed.wait_for(lock, std::chrono::seconds(2), [] { return g_in_progress == 0; });
  }
  platform::EndProcessNow(status);
}

}  // namespace ostrel
