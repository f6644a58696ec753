// A named block of memory shared by every process of one system root: the
// file <system root>/run/shm/<name>, mapped shared.
#ifndef OSTREL_PLATFORM_SHARED_MEMORY_H_
#define OSTREL_PLATFORM_SHARED_MEMORY_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::platform {

class SharedMemory {
 public:
  SharedMemory() = default;
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Maps the named block of `size` bytes, creating it zero-filled when it
  // does not exist (or is shorter). `created` (optional) tells which: it is
  // set when this call made the block or lengthened it, so the caller knows to
  // fill it in.
  bool Open(const std::string& name, size_t size, bool* created = nullptr);
  void Close();

  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_SHARED_MEMORY_H_
