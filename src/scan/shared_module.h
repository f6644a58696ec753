// An SDK module that copies of one scanner object share. The handle an object
// keeps is this record; the SDK is shut down and unloaded once, by the holder
// that lets go last.
#ifndef OSTREL_SCAN_SHARED_MODULE_H_
#define OSTREL_SCAN_SHARED_MODULE_H_

#include <string>

namespace ostrel::scan {

class SharedModule {
 public:
  // Loads the module with one holder; null when it can't be loaded.
  static void* Open(const std::string& path);
  // One more holder of a handle (a copy of the object); null is ignored.
  static void Retain(void* handle);
  // One holder fewer; true when it was the last, and the caller then shuts
  // the SDK down and calls Close. False for null.
  static bool Drop(void* handle);
  // Unloads the module of a handle whose last holder dropped it.
  static void Close(void* handle);

  // The address of an entry the module itself exports, or null.
  template <typename Function>
  static void Bind(void* handle, const char* name, Function* entry) {
    *entry = reinterpret_cast<Function>(Symbol(handle, name));
  }
  static void* Symbol(void* handle, const char* name);
};

}  // namespace ostrel::scan

#endif  // OSTREL_SCAN_SHARED_MODULE_H_
