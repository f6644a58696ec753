#include "upload/upload_turn.h"

#include "base/library_state.h"
#include "base/trace.h"
#include "platform/named_mutex.h"

namespace ostrel {
namespace {

// A run that waits for another looks this often whether the library stops.
constexpr int64_t kTurnPollMs = 200;

// Waits for the upload lock; false when the library stops first.
bool TakeTurn(platform::NamedMutex* lock) {
  while (!LibraryStopping()) {
    if (lock->LockFor(kTurnPollMs)) return true;
  }
  return false;
}

}  // namespace

bool RunInTurn(const std::function<void()>& run) {
  platform::NamedMutex lock(kUploadLockName);
  if (!lock.valid()) {
    // Better an upload that may overlap another than none at all.
    QelTrace("upload lock %s cannot be opened; uploading without it", kUploadLockName);
    run();
    return true;
  }
  if (!TakeTurn(&lock)) return false;
  run();
  lock.Unlock();
  return true;
}

}  // namespace ostrel
