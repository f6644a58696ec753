/*
 * Reads a whole PE file of at most kMaxFileSize into memory and parses its version resource. It
 * fills FileVersionInfo with the dotted fixed version and with GBK forms of the product name and
 * private build.
 */
#include <cstdio>
#include <vector>

#include "platform/encoding.h"
#include "platform/file.h"
#include "platform/pe_version.h"
#include "platform/version_info.h"

namespace ostrel::platform {

namespace {

// The product's files are a few megabytes; anything far larger is not one.
constexpr int64_t kMaxFileSize = 256 << 20;

// When Utf8ToGbk gives no value, the UTF-8 text is kept as it is.
std::string ToGbk(const std::string& utf8) { return Utf8ToGbk(utf8).value_or(utf8); }

}  // namespace

bool GetFileVersion(const std::string& path, FileVersionInfo* info) {
  *info = {};
  File file;
  if (!file.Open(path, File::Mode::kRead)) return false;
  const int64_t size = file.Size();
  if (size <= 0 || size > kMaxFileSize) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (file.ReadAt(0, bytes.data(), bytes.size()) != size) return false;
  PeVersionResource resource;
  if (!ParsePeVersionResource(bytes, &resource)) return false;
  if (resource.has_fixed_info) {
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", resource.file_version_ms >> 16,
                  resource.file_version_ms & 0xFFFF, resource.file_version_ls >> 16,
                  resource.file_version_ls & 0xFFFF);
    info->version = text;
  }
  info->product_name = ToGbk(resource.product_name);
  info->private_build = ToGbk(resource.private_build);
  return true;
}

}  // namespace ostrel::platform
