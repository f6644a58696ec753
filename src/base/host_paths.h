// Where the host keeps its files: its own directory, the product directory
// of the registry, and the folders on the way to a file.
#ifndef OSTREL_BASE_HOST_PATHS_H_
#define OSTREL_BASE_HOST_PATHS_H_

#include <cstddef>

namespace ostrel {

inline constexpr size_t kMaxPath = 260;

// Directory of the host program's executable without trailing slash, into a
// buffer of kMaxPath bytes.
void GetHostDirectory(char* out);

// Creates every missing directory on the path of a file; the last component
// (the file name) is not created.
void CreateDirectoryLevels(const char* file_path);

// The product directory: "ExePath" of the product key, else the host
// directory. 1 and the text, or 0 when `out` is null.
int GetExePath(char* out, size_t size);

// "dwKavenorType" of the product key when it is 1 or 2; otherwise the default,
// which is then written there (the key created when missing).
int GetKavenorType(int default_type);

}  // namespace ostrel

#endif  // OSTREL_BASE_HOST_PATHS_H_
