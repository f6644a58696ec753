// Runs of the plain daily log take turns, in this process and in every
// other of the system root, whichever build runs them: two at once would
// both send the records neither has marked read yet.
#ifndef OSTREL_UPLOAD_UPLOAD_TURN_H_
#define OSTREL_UPLOAD_UPLOAD_TURN_H_

#include <functional>

namespace ostrel {

// The lock a run holds.
inline constexpr char kUploadLockName[] = "QEL_OSTREL_UPLOAD_IDLOG";

// Runs `run` in its turn; false, without running it, when the library stops
// while it waits. A lock that cannot be opened does not stop the run.
bool RunInTurn(const std::function<void()>& run);

}  // namespace ostrel

#endif  // OSTREL_UPLOAD_UPLOAD_TURN_H_
