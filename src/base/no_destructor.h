// Process-wide state that is built on first use and never destroyed: the
// library's threads may still be using it while the process's static objects
// are destroyed at exit. It must own nothing that would then be left behind
// when the library is unloaded, or release it then.
#ifndef OSTREL_BASE_NO_DESTRUCTOR_H_
#define OSTREL_BASE_NO_DESTRUCTOR_H_

#include <new>
#include <utility>

namespace ostrel {

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace ostrel

#endif  // OSTREL_BASE_NO_DESTRUCTOR_H_
