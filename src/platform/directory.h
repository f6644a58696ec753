// Folder listings, private folders and the process's current directory.
#ifndef OSTREL_PLATFORM_DIRECTORY_H_
#define OSTREL_PLATFORM_DIRECTORY_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ostrel::platform {

struct DirectoryEntry {
  std::string name;
  bool is_directory = false;
  int64_t modified_seconds = 0;  // last write, seconds since 1970
};

// The entries of `dir` whose names begin with `prefix`, "." and ".." left
// out. False when the folder can't be read.
bool ListDirectory(const std::string& dir, const std::string& prefix,
                   std::vector<DirectoryEntry>* entries);

// Creates one folder that only its owner may enter (where Windows would hide
// it); true when the folder exists afterwards.
bool CreatePrivateDirectory(const std::string& path);

// Makes `dir` the process's current directory for the life of the object and
// restores the one before on every path. The current directory belongs to
// the whole process, so such changes take turns under one lock.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::string& dir);
  ~CurrentDirectoryScope();
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

 private:
  std::unique_lock<std::mutex> lock_;
  int saved_ = -1;  // the directory before, held open so it is found again
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_DIRECTORY_H_
