// The version configuration as every process of one system sees it: one copy
// of the record in the shared block "FileMap20080819", reached through a
// VersionConfig accessor that each reader constructs on its stack.
#ifndef OSTREL_VERSIONCFG_VERSION_CONFIG_H_
#define OSTREL_VERSIONCFG_VERSION_CONFIG_H_

#include <cstddef>
#include <string>

#include "versioncfg/version_record.h"

namespace ostrel {

inline constexpr char kVersionBlockName[] = "FileMap20080819";
inline constexpr char kVersionMutexName[] = "vokt_versionfcfg_file";
inline constexpr char kVersionFileName[] = "qelversion.cfg";
inline constexpr size_t kVersionPathSize = 1024;

// The shared block: the record, then the path of the file last loaded or
// saved (zero-terminated).
struct VersionConfigBlock {
  VersionConfigRecord record;
  char path[kVersionPathSize];
};
static_assert(sizeof(VersionConfigBlock) == 3564);
static_assert(offsetof(VersionConfigBlock, path) == kVersionRecordSize);

class VersionConfig {
 public:
  // Maps the shared block. The first accessor of a process fills the block
  // with the defaults and reloads the file at the default path into it; when
  // that fails and `save_defaults` is set, the defaults are written to the
  // file. Every caller in the library passes true.
  explicit VersionConfig(bool save_defaults = true);
  ~VersionConfig();
  VersionConfig(const VersionConfig&) = delete;
  VersionConfig& operator=(const VersionConfig&) = delete;

  // The record of the shared block, read without a lock. When the block
  // could not be mapped, a copy private to this process stands in for it.
  const VersionConfigRecord& record() const { return block_->record; }
  const VersionConfigRecord* operator->() const { return &block_->record; }
  VersionConfigRecord* mutable_record() { return &block_->record; }
  // The path last loaded or saved.
  const char* path() const { return block_->path; }

  // Loads the file at `path` (default path when null) into the block; an
  // older file is rewritten at once in the current form. On failure the
  // block keeps what it held. Load and Save hold the mutex
  // "vokt_versionfcfg_file" while they work.
  bool Load(const char* path = nullptr);
  // Seals the block's record into the file at `path`; when null, the path
  // last used, else the default path.
  bool Save(const char* path = nullptr);

 private:
  VersionConfigBlock* block_;
};

// "<product directory>/qelversion.cfg", the product directory being
// "ExePath" of the product key, else the host directory. `exists`
// (optional) tells whether the file is there.
std::string DefaultVersionConfigPath(bool* exists = nullptr);

}  // namespace ostrel

#endif  // OSTREL_VERSIONCFG_VERSION_CONFIG_H_
