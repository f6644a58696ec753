#include <dlfcn.h>
#include <link.h>

#include "platform/dynamic_library.h"

namespace ostrel::platform {

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Status DynamicLibrary::Open(const std::string& name_or_path) {
  Close();
  // RTLD_LOCAL keeps a plug-in's names out of the process, as each module's
  // names stay its own on Windows.
  handle_ = dlopen(name_or_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) return Status();
  const char* reason = dlerror();
  return Status::Failure(reason != nullptr ? reason : "cannot load " + name_or_path);
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr || name == nullptr) return nullptr;
  void* address = dlsym(handle_, name);
  if (address == nullptr) return nullptr;
  // dlsym also searches the module's dependencies (a plug-in lacking
  // "sendmsg" would get the C library's); GetProcAddress names only what the
  // module itself exports.
  link_map* own = nullptr;
  link_map* holder = nullptr;
  Dl_info info;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 ||
      dladdr1(address, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 ||
      holder != own) {
    return nullptr;
  }
  return address;
}

void DynamicLibrary::Close() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

}  // namespace ostrel::platform
