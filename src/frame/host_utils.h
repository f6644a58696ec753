// Small routines shared by several subsystems: the host's directories, the
// product key's values and the event time text.
#ifndef OSTREL_FRAME_HOST_UTILS_H_
#define OSTREL_FRAME_HOST_UTILS_H_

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

// Seconds since 1970 of a local "%04d-%02d-%02d %02d:%02d:%02d" text of
// exactly 19 characters; 0 when it is not a valid time.
long ParseTimeText(const char* text, int length);

// The local time of `seconds` as that 19-character text (buffer of 20 bytes).
void FormatTimeText(long seconds, char* out);

}  // namespace ostrel

#endif  // OSTREL_FRAME_HOST_UTILS_H_
