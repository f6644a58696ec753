#include "versioncfg/version_config.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/host_paths.h"
#include "base/rejected_copy.h"
#include "platform/env.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "text/versioncfg_texts.h"
#include "ui/ui.h"
#include "versioncfg/version_file.h"

namespace ostrel {

namespace {

// The process's view of the block, set up by its first accessor.
struct ProcessView {
  std::mutex mu;
  bool initialised = false;
  platform::SharedMemory memory;
  // Stands in for the block when it cannot be mapped, so that readers always
  // have a record to read.
  VersionConfigBlock private_block{};
  VersionConfigBlock* block = &private_block;
};

ProcessView& View() {
  static ProcessView view;
  return view;
}

void StorePath(VersionConfigBlock* block, const std::string& path) {
  std::memset(block->path, 0, sizeof(block->path));
  std::strncpy(block->path, path.c_str(), sizeof(block->path) - 1);
}

// The operations below expect the named mutex to be held by the caller.

bool SaveLocked(VersionConfigBlock* block, const char* path) {
  std::string target;
  if (path != nullptr) {
    target = path;
  } else if (block->path[0] != '\0') {
    target = block->path;
  } else {
    target = DefaultVersionConfigPath();
  }
  StorePath(block, target);
  if (const platform::Status saved = WriteVersionFile(target, &block->record); !saved.ok()) {
    std::printf("%s: %s\n", target.c_str(), saved.reason().c_str());
    return false;
  }
  return true;
}

bool LoadLocked(VersionConfigBlock* block, const char* path) {
  std::string source;
  if (path != nullptr) {
    source = path;
  } else {
    bool exists = false;
    source = DefaultVersionConfigPath(&exists);
    if (!exists) return false;
  }
  StorePath(block, source);
  VersionFileFormat format;
  if (!ReadVersionFile(source, &block->record, &format)) return false;
  // An older file is rewritten at once in the current form.
  if (format == VersionFileFormat::kOlder) SaveLocked(block, nullptr);
  return true;
}

}  // namespace

VersionConfig::VersionConfig(bool save_defaults) {
  ProcessView& view = View();
  std::lock_guard<std::mutex> guard(view.mu);
  block_ = view.block;
  if (view.initialised) return;
  // Marked first, so a process whose block cannot be mapped does not try
  // again at every accessor.
  view.initialised = true;

  bool mapped = false;
  {
    platform::NamedMutex mutex(kVersionMutexName);
    platform::NamedMutexLock lock(&mutex);
    if (view.memory.Open(kVersionBlockName, sizeof(VersionConfigBlock))) {
      view.block = static_cast<VersionConfigBlock*>(view.memory.data());
      mapped = true;
    }
    block_ = view.block;
    std::memset(block_, 0, sizeof(*block_));
    SetVersionDefaults(&block_->record);
    if (!LoadLocked(block_, nullptr) && save_defaults) {
      // A file that is there but failed is about to be overwritten by the
      // defaults; the configuration tool's settings in it are kept aside.
      bool exists = false;
      const std::string path = DefaultVersionConfigPath(&exists);
      if (exists) KeepRejectedCopy(path);
      SaveLocked(block_, nullptr);
    }
    RepairVersionRecord(&block_->record);
  }
  // Shown without the lock: other processes need not wait for the operator.
  if (!mapped) ui::ShowMessage(text::kSharedMemoryFailed);
}

VersionConfig::~VersionConfig() = default;

bool VersionConfig::Load(const char* path) {
  platform::NamedMutex mutex(kVersionMutexName);
  platform::NamedMutexLock lock(&mutex);
  return LoadLocked(block_, path);
}

bool VersionConfig::Save(const char* path) {
  platform::NamedMutex mutex(kVersionMutexName);
  platform::NamedMutexLock lock(&mutex);
  return SaveLocked(block_, path);
}

std::string DefaultVersionConfigPath(bool* exists) {
  char dir[kVersionPathSize];
  GetExePath(dir, sizeof(dir));
  std::string path = platform::JoinPath(dir, kVersionFileName);
  if (exists != nullptr) *exists = platform::PathExists(path);
  return path;
}

}  // namespace ostrel
