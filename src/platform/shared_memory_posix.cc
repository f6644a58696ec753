#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/named_object.h"
#include "platform/shared_memory.h"

namespace ostrel::platform {

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::Open(const std::string& name, size_t size, bool* created) {
  Close();
  if (size == 0) return false;
  std::string path = NamedObjectPath("shm", name, "");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Two first openers must not both think they made the block.
  struct stat st;
  bool ok = flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0;
  bool grown = ok && static_cast<uint64_t>(st.st_size) < size;
  if (grown) ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  void* data = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // The mapping keeps the open file, and with it the lock, alive: release
  // the lock explicitly, or no other process could ever open the block.
  flock(fd, LOCK_UN);
  close(fd);
  if (data == MAP_FAILED) return false;
  data_ = data;
  size_ = size;
  if (created != nullptr) *created = grown;
  return true;
}

void SharedMemory::Close() {
  if (data_ != nullptr) munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace ostrel::platform
