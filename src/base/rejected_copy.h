// A configuration file that fails its checks is replaced by the defaults; the
// operator's settings in it must not vanish without a copy.
#ifndef OSTREL_BASE_REJECTED_COPY_H_
#define OSTREL_BASE_REJECTED_COPY_H_

#include <string>

namespace ostrel {

// "<path>.bad".
std::string RejectedCopyPath(const std::string& path);

// Copies the file at `path` to "<path>.bad", replacing an older copy, so the
// latest rejected file is kept. False when there was nothing to copy or the
// copy could not be written.
bool KeepRejectedCopy(const std::string& path);

}  // namespace ostrel

#endif  // OSTREL_BASE_REJECTED_COPY_H_
