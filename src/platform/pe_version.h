// The version resource (VS_VERSIONINFO) of a Windows executable or library,
// read straight from the bytes of its PE file, 32- or 64-bit. Every offset and
// length taken from the file is checked against the bytes there are, so a
// damaged or hostile file yields no data, never a read past its end.
#ifndef OSTREL_PLATFORM_PE_VERSION_H_
#define OSTREL_PLATFORM_PE_VERSION_H_

#include <cstdint>
#include <span>
#include <string>

namespace ostrel::platform {

struct PeVersionResource {
  bool has_fixed_info = false;  // VS_FIXEDFILEINFO present
  uint32_t file_version_ms = 0;
  uint32_t file_version_ls = 0;
  // As UTF-8; over every entry of the translation table, the last one that
  // has the string wins; empty when none has it.
  std::string product_name;
  std::string private_build;
};

// False when `file` is not a PE file, has no version resource, or its
// resource has no translation table ("\VarFileInfo\Translation").
bool ParsePeVersionResource(std::span<const uint8_t> file, PeVersionResource* out);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_PE_VERSION_H_
