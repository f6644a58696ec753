// Libraries loaded at run time (LoadLibrary / GetProcAddress / FreeLibrary).
// A module the system names "X.dll" is the file "X.so" on Linux.
#ifndef OSTREL_PLATFORM_DYNAMIC_LIBRARY_H_
#define OSTREL_PLATFORM_DYNAMIC_LIBRARY_H_

#include <string>

#include "platform/status.h"

namespace ostrel::platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { Close(); }
  DynamicLibrary(DynamicLibrary&& other) noexcept : handle_(other.handle_) {
    other.handle_ = nullptr;
  }
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the module. A name without a slash is found by the system's search
  // order, a path is taken as it stands. Closes any module loaded before.
  // A failure carries the loader's text.
  Status Open(const std::string& name_or_path);
  bool is_open() const { return handle_ != nullptr; }

  // The address of a name the module itself exports (not one of a library
  // it depends on), or null when it lacks it or nothing is loaded.
  void* Symbol(const char* name) const;

  template <typename Function>
  Function Get(const char* name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }

  // Unloads the module; harmless when nothing is loaded.
  void Close();

 private:
  void* handle_ = nullptr;
};

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_DYNAMIC_LIBRARY_H_
