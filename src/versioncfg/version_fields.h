// The named fields of the version record with their labels, for the tools
// that show and edit the configuration. Tool settings are not listed: they
// belong to the configuration tool and are kept as they are.
#ifndef OSTREL_VERSIONCFG_VERSION_FIELDS_H_
#define OSTREL_VERSIONCFG_VERSION_FIELDS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "versioncfg/version_record.h"

namespace ostrel {

enum class FieldKind {
  kNumber,   // little-endian unsigned, 1, 2 or 4 bytes
  kIpv4,     // 4 bytes, network byte order
  kText,     // zero-terminated GBK text in `size` bytes
  kIdTypes,  // the ten 10-byte ID-type texts
};

struct VersionField {
  const char* name;
  size_t offset;
  size_t size;
  FieldKind kind;
  const char* label;  // GBK; empty when the field has none
};

std::span<const VersionField> VersionFields();
const VersionField* FindVersionField(std::string_view name);

// Numbers and addresses of a record's field.
uint32_t GetFieldNumber(const VersionConfigRecord& record, const VersionField& field);
void SetFieldNumber(VersionConfigRecord* record, const VersionField& field, uint32_t value);
// A text field's bytes up to its terminator; one ID type for kIdTypes.
std::string GetFieldText(const VersionConfigRecord& record, const VersionField& field,
                         size_t slot = 0);
// False when the text does not fit (it needs a terminator).
bool SetFieldText(VersionConfigRecord* record, const VersionField& field, std::string_view text,
                  size_t slot = 0);

// Name of a billing-system value (GBK).
const char* BillingSystemName(uint32_t value);

}  // namespace ostrel

#endif  // OSTREL_VERSIONCFG_VERSION_FIELDS_H_
