/*
 * Wraps a loaded library in a heap record with an atomic holder count. Copies of an object share
 * one load, and only the final Drop reports true.
 */
#include "scan/shared_module.h"

#include <atomic>
#include <new>

#include "platform/dynamic_library.h"

namespace ostrel::scan {

namespace {

struct Module {
  platform::DynamicLibrary library;
  std::atomic<int> holders{1};
};

Module* AsModule(void* handle) { return static_cast<Module*>(handle); }

}  // namespace

void* SharedModule::Open(const std::string& path) {
  Module* module = new (std::nothrow) Module;
  if (module == nullptr) return nullptr;
  if (!module->library.Open(path).ok()) {
    delete module;
    return nullptr;
  }
  return module;
}

void SharedModule::Retain(void* handle) {
  if (handle != nullptr) AsModule(handle)->holders.fetch_add(1);
}

bool SharedModule::Drop(void* handle) {
  // fetch_sub gives the count before the drop. With two holders, the first Drop sees 2 and gets
  // false, and the second sees 1 and gets true.
  return handle != nullptr && AsModule(handle)->holders.fetch_sub(1) == 1;
}

void SharedModule::Close(void* handle) { delete AsModule(handle); }

void* SharedModule::Symbol(void* handle, const char* name) {
  return handle == nullptr ? nullptr : AsModule(handle)->library.Symbol(name);
}

}  // namespace ostrel::scan
