#include "platform/pe_version.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/utf16.h"

namespace ostrel::platform {

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr size_t kResourceDirectoryIndex = 2;
constexpr uint32_t kVersionResourceType = 16;  // RT_VERSION
constexpr uint32_t kVersionResourceId = 1;     // VS_VERSION_INFO
constexpr uint32_t kHighBit = 0x80000000u;
constexpr size_t kFixedFileInfoSize = 52;
constexpr size_t kBlockHeadSize = 6;  // wLength, wValueLength, wType

// A bounded window on the file: every read says whether it fitted.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }
  bool Fits(uint64_t offset, uint64_t length) const {
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Fits(offset, 2)) return std::nullopt;
    const uint8_t* b = bytes_.data() + offset;
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Fits(offset, 4)) return std::nullopt;
    const uint8_t* b = bytes_.data() + offset;
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  }
  // The part [offset, offset + length), or nothing when it leaves the window.
  std::optional<Bytes> Sub(uint64_t offset, uint64_t length) const {
    if (!Fits(offset, length)) return std::nullopt;
    return Bytes(bytes_.subspan(offset, length));
  }

 private:
  std::span<const uint8_t> bytes_;
};

struct Section {
  uint32_t virtual_address;
  uint32_t raw_size;
  uint32_t raw_offset;
};

// The PE file's section table and how addresses of the loaded image map onto
// its bytes.
class PeImage {
 public:
  explicit PeImage(Bytes file) : file_(file) {}

  // Reads the headers; false when the file is not a PE file.
  bool Open(uint32_t* resource_rva) {
    if (file_.U16(0) != 0x5A4D) return false;  // "MZ"
    const std::optional<uint32_t> pe = file_.U32(0x3C);
    if (!pe || file_.U32(*pe) != 0x00004550u) return false;  // "PE\0\0"
    const uint64_t coff = uint64_t{*pe} + 4;
    const std::optional<uint16_t> sections = file_.U16(coff + 2);
    const std::optional<uint16_t> optional_size = file_.U16(coff + 16);
    if (!sections || !optional_size) return false;
    const uint64_t optional = coff + 20;
    const std::optional<uint16_t> magic = file_.U16(optional);
    if (!magic || (*magic != kPe32Magic && *magic != kPe32PlusMagic)) return false;
    const uint64_t count_at = *magic == kPe32Magic ? 92 : 108;
    const uint64_t resource_at = count_at + 4 + 8 * kResourceDirectoryIndex;
    const std::optional<uint32_t> directories = file_.U32(optional + count_at);
    if (!directories || *directories <= kResourceDirectoryIndex ||
        resource_at + 8 > *optional_size) {
      return false;
    }
    const std::optional<uint32_t> rva = file_.U32(optional + resource_at);
    if (!rva || *rva == 0) return false;
    *resource_rva = *rva;

    const uint64_t table = optional + *optional_size;
    if (!file_.Fits(table, uint64_t{*sections} * 40)) return false;
    for (uint16_t i = 0; i < *sections; ++i) {
      const uint64_t at = table + uint64_t{i} * 40;
      Section section{*file_.U32(at + 12), *file_.U32(at + 16), *file_.U32(at + 20)};
      if (count_ < kMaxSections) sections_[count_++] = section;
    }
    return true;
  }

  // The bytes of the image at [rva, rva + length): only what the file holds,
  // within one section's raw data.
  std::optional<Bytes> At(uint32_t rva, uint64_t length) const {
    uint64_t into = 0;
    const Section* s = SectionOf(rva, &into);
    if (s == nullptr || length > s->raw_size - into) return std::nullopt;
    return file_.Sub(uint64_t{s->raw_offset} + into, length);
  }

  // From `rva` to the end of its section's raw data or of the file.
  std::optional<Bytes> From(uint32_t rva) const {
    uint64_t into = 0;
    const Section* s = SectionOf(rva, &into);
    if (s == nullptr) return std::nullopt;
    const uint64_t offset = uint64_t{s->raw_offset} + into;
    if (offset >= file_.size()) return std::nullopt;
    return file_.Sub(offset, std::min<uint64_t>(s->raw_size - into, file_.size() - offset));
  }

 private:
  // Windows loads at most 96 sections; more only make a damaged file slow.
  static constexpr size_t kMaxSections = 96;
  Bytes file_;
  // The first section whose raw data holds `rva`, and how far into it.
  const Section* SectionOf(uint32_t rva, uint64_t* into) const {
    for (size_t i = 0; i < count_; ++i) {
      const Section& s = sections_[i];
      if (rva < s.virtual_address || rva - s.virtual_address >= s.raw_size) continue;
      *into = rva - s.virtual_address;
      return &s;
    }
    return nullptr;
  }

  Section sections_[kMaxSections] = {};
  size_t count_ = 0;
};

// One entry of a resource directory: the entry's id when `want` is given,
// else the first entry. Its offset field, or nothing.
std::optional<uint32_t> FindEntry(const Bytes& resources, uint32_t directory,
                                  std::optional<uint32_t> want) {
  const std::optional<uint16_t> named = resources.U16(uint64_t{directory} + 12);
  const std::optional<uint16_t> ids = resources.U16(uint64_t{directory} + 14);
  if (!named || !ids) return std::nullopt;
  const uint32_t total = uint32_t{*named} + *ids;
  const uint64_t entries = uint64_t{directory} + 16;
  if (!resources.Fits(entries, uint64_t{total} * 8)) return std::nullopt;
  for (uint32_t i = 0; i < total; ++i) {
    const uint32_t name = *resources.U32(entries + 8 * i);
    if (!want || ((name & kHighBit) == 0 && name == *want)) {
      return resources.U32(entries + 8 * i + 4);
    }
  }
  return std::nullopt;
}

// The version resource's bytes: type RT_VERSION, id 1 (else its first name),
// its first language.
std::optional<Bytes> FindVersionResource(const PeImage& image, uint32_t resource_rva) {
  const std::optional<Bytes> resources = image.From(resource_rva);
  if (!resources) return std::nullopt;
  std::optional<uint32_t> type = FindEntry(*resources, 0, kVersionResourceType);
  if (!type || (*type & kHighBit) == 0) return std::nullopt;
  std::optional<uint32_t> name = FindEntry(*resources, *type & ~kHighBit, kVersionResourceId);
  if (!name) name = FindEntry(*resources, *type & ~kHighBit, std::nullopt);
  if (!name || (*name & kHighBit) == 0) return std::nullopt;
  const std::optional<uint32_t> language = FindEntry(*resources, *name & ~kHighBit, std::nullopt);
  if (!language || (*language & kHighBit) != 0) return std::nullopt;
  const std::optional<uint32_t> data_rva = resources->U32(*language);
  const std::optional<uint32_t> data_size = resources->U32(uint64_t{*language} + 4);
  if (!data_rva || !data_size) return std::nullopt;
  return image.At(*data_rva, *data_size);
}

uint64_t AlignFour(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

// One block of the version resource: a key, a value, child blocks. Offsets are
// within the whole resource, whose start is aligned as the blocks assume.
struct Block {
  uint64_t key = 0;  // first unit of the key
  uint64_t key_units = 0;
  uint64_t value = 0;
  uint64_t value_size = 0;  // in bytes
  uint64_t children = 0;
  uint64_t end = 0;
};

std::optional<Block> ReadBlock(const Bytes& resource, uint64_t at, uint64_t limit) {
  const std::optional<uint16_t> length = resource.U16(at);
  const std::optional<uint16_t> value_length = resource.U16(at + 2);
  const std::optional<uint16_t> type = resource.U16(at + 4);
  if (!length || !value_length || !type || *length < kBlockHeadSize || at + *length > limit) {
    return std::nullopt;
  }
  Block block;
  block.end = at + *length;
  block.key = at + kBlockHeadSize;
  uint64_t unit = block.key;
  while (true) {
    if (unit + 2 > block.end) return std::nullopt;  // no terminator
    if (*resource.U16(unit) == 0) break;
    unit += 2;
  }
  block.key_units = (unit - block.key) / 2;
  block.value = std::min(AlignFour(unit + 2), block.end);
  // A text value's length counts UTF-16 units.
  const uint64_t value_bytes = *type == 1 ? uint64_t{*value_length} * 2 : *value_length;
  block.value_size = std::min(value_bytes, block.end - block.value);
  block.children = std::min(AlignFour(block.value + block.value_size), block.end);
  return block;
}

// Keys are compared as Windows does, ignoring the case of ASCII letters.
bool KeyIs(const Bytes& resource, const Block& block, std::string_view key) {
  if (block.key_units != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    uint16_t u = *resource.U16(block.key + 2 * i);
    auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(u) != lower(static_cast<unsigned char>(key[i]))) return false;
  }
  return true;
}

// The first child of `parent` with the key, as VerQueryValue finds it.
std::optional<Block> Child(const Bytes& resource, const Block& parent, std::string_view key) {
  uint64_t at = parent.children;
  while (at + kBlockHeadSize <= parent.end) {
    const std::optional<Block> child = ReadBlock(resource, at, parent.end);
    if (!child) return std::nullopt;
    if (KeyIs(resource, *child, key)) return child;
    at = AlignFour(child->end);
  }
  return std::nullopt;
}

std::optional<std::string> StringValue(const Bytes& resource, const Block& table,
                                       std::string_view name) {
  const std::optional<Block> string = Child(resource, table, name);
  if (!string) return std::nullopt;
  return Utf16LeToUtf8(resource.data() + string->value, string->value_size / 2);
}

}  // namespace

bool ParsePeVersionResource(std::span<const uint8_t> file, PeVersionResource* out) {
  *out = {};
  PeImage image{Bytes(file)};
  uint32_t resource_rva = 0;
  if (!image.Open(&resource_rva)) return false;
  const std::optional<Bytes> resource = FindVersionResource(image, resource_rva);
  if (!resource) return false;
  const std::optional<Block> root = ReadBlock(*resource, 0, resource->size());
  if (!root) return false;

  if (root->value_size >= kFixedFileInfoSize) {
    out->has_fixed_info = true;
    out->file_version_ms = *resource->U32(root->value + 8);
    out->file_version_ls = *resource->U32(root->value + 12);
  }

  const std::optional<Block> var_info = Child(*resource, *root, "VarFileInfo");
  const std::optional<Block> translation =
      var_info ? Child(*resource, *var_info, "Translation") : std::nullopt;
  if (!translation) return false;

  const std::optional<Block> string_info = Child(*resource, *root, "StringFileInfo");
  if (!string_info) return true;
  for (uint64_t pair = 0; pair + 4 <= translation->value_size; pair += 4) {
    const uint16_t language = *resource->U16(translation->value + pair);
    const uint16_t code_page = *resource->U16(translation->value + pair + 2);
    char key[9];
    std::snprintf(key, sizeof key, "%04x%04x", language, code_page);
    const std::optional<Block> table = Child(*resource, *string_info, key);
    if (!table) continue;
    if (auto name = StringValue(*resource, *table, "ProductName")) out->product_name = *name;
    if (auto build = StringValue(*resource, *table, "PrivateBuild")) out->private_build = *build;
  }
  return true;
}

}  // namespace ostrel::platform
