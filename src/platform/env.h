// Where the product's files live, and the small file-system routines the rest
// of the library needs. Every path the system would form with a backslash is
// formed with a slash here.
#ifndef OSTREL_PLATFORM_ENV_H_
#define OSTREL_PLATFORM_ENV_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace ostrel::platform {

// The stand-in for the Windows drive root: $OSTREL_ROOT, else /var/lib/ostrel.
// Read at every call, so tests may point it elsewhere.
std::string SystemRoot();

// Directory of the running executable without trailing slash, or
// $OSTREL_HOST_DIR when set.
std::string HostDirectory();

// Directory of the running executable without trailing slash, whatever
// $OSTREL_HOST_DIR says; "." when it can't be told.
std::string ExecutableDirectory();

// File name of the running executable (no directory), e.g. "qelkavenor".
std::string HostExecutableName();

// Joins with exactly one '/' between the parts.
std::string JoinPath(std::string_view dir, std::string_view name);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);

// Creates one directory; true when it exists afterwards.
bool CreateDirectory(const std::string& path);
// Creates every missing level of a directory path; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// Whole-file helpers. ReadFile fails on a missing or unreadable file.
bool ReadFile(const std::string& path, std::string* contents);
// Replaces the file at `path`: readers see either the old or the new
// contents, never a mix, and a writer that dies on the way leaves no file
// behind (the next writer removes what a dead one left).
Status WriteFileAtomic(const std::string& path, std::string_view contents);
bool RemoveFile(const std::string& path);

void SleepMilliseconds(int64_t ms);

// A fresh empty file "<prefix><unique>.tmp" in `dir` (GetTempFileName).
// Returns its path, or an empty string on failure.
std::string CreateUniqueFile(const std::string& dir, std::string_view prefix);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_ENV_H_
