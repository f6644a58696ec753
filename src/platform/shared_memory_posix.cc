#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/named_object.h"
#include "platform/shared_memory.h"
#include "platform/system_call.h"
#include "platform/unique_fd.h"

namespace ostrel::platform {

SharedMemory::~SharedMemory() { Close(); }

bool SharedMemory::Open(const std::string& name, size_t size, bool* created) {
  Close();
  if (size == 0) return false;
  std::string path = NamedObjectPath("shm", name, "");
  UniqueFd fd(RetryOnEintr(FaultKind::kFile,
                           [&] { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666); }));
  if (!fd.valid()) return false;
  // Two first openers must not both think they made the block.
  struct stat st;
  bool ok = RetryOnEintr(FaultKind::kLock, [&] { return flock(fd.get(), LOCK_EX); }) == 0 &&
            fstat(fd.get(), &st) == 0;
  bool grown = ok && static_cast<uint64_t>(st.st_size) < size;
  if (grown) {
    ok = RetryOnEintr(FaultKind::kFile,
                      [&] { return ftruncate(fd.get(), static_cast<off_t>(size)); }) == 0;
  }
  void* data =
      ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0) : MAP_FAILED;
  // The mapping keeps the open file, and with it the lock, alive: release
  // the lock explicitly, or no other process could ever open the block.
  flock(fd.get(), LOCK_UN);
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
