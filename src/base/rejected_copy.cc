/*
 * Copies a rejected configuration file whole to "<path>.bad" beside it, writing the copy in one
 * atomic replace.
 */
#include "base/rejected_copy.h"

#include "platform/env.h"

namespace ostrel {

std::string RejectedCopyPath(const std::string& path) { return path + ".bad"; }

bool KeepRejectedCopy(const std::string& path) {
  std::string contents;
  if (!platform::ReadFile(path, &contents)) return false;
  return platform::WriteFileAtomic(RejectedCopyPath(path), contents).ok();
}

}  // namespace ostrel
