// ostrel-tool config: shows and edits the version configuration file.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "field_text.h"
#include "json_text.h"
#include "platform/env.h"
#include "platform/socket.h"
#include "text/versioncfg_texts.h"
#include "versioncfg/version_config.h"
#include "versioncfg/version_fields.h"
#include "versioncfg/version_file.h"

namespace ostrel::tool {

namespace {

// The record's ID-type slots hold 10 bytes, but the configuration tool's
// entries are at most 8 characters.
constexpr size_t kIdTypeChars = 8;

// Leading signs and blanks are rejected up front because strtoull would accept them; the result
// must also lie in 0..max.
bool ParseNumber(const std::string& text, uint32_t max, uint32_t* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  // As strtoull with base 0: "0x" for hexadecimal, a leading 0 for octal.
  std::string_view digits = text;
  int base = 10;
  // "0x" counts as a prefix only when digits follow it; a bare "0x" takes the octal branch and
  // fails on the "x". For example, "0x1F" gives 31, "017" gives 15 and "0" gives 0.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.size() > 1 && digits[0] == '0') {
    base = 8;
    digits.remove_prefix(1);
  }
  unsigned long long parsed = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), parsed, base);
  // The whole text must be digits of the chosen base; an out-of-range value sets error, and a
  // value above max is rejected as well.
  if (error != std::errc() || end != digits.data() + digits.size() || parsed > max) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// "a.b.c.d" into the record's form: network byte order, first octet lowest.
bool ParseDotted(const std::string& text, uint32_t* address) {
  uint32_t result = 0;
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t dot = text.find('.', start);
    // The first three octets must each end at a dot and the fourth must not, so "1.2.3" and
    // "1.2.3.4.5" both fail.
    if ((i < 3) != (dot != std::string::npos)) return false;
    uint32_t octet = 0;
    // For the last octet dot is npos, and substr takes the rest of the text. Each octet goes
    // through ParseNumber, so "0x7f.0.0.01" is accepted.
    if (!ParseNumber(text.substr(start, dot - start), 255, &octet)) return false;
    result |= octet << (8 * i);
    start = dot + 1;
  }
  *address = result;
  return true;
}

std::string FieldValueJson(const VersionConfigRecord& record, const VersionField& field) {
  switch (field.kind) {
    case FieldKind::kNumber:
      // Number fields and IPv4 fields are both read with GetFieldNumber; only the way they are
      // printed differs.
      return std::to_string(GetFieldNumber(record, field));
    case FieldKind::kIpv4:
      return JsonString(platform::FormatIpv4(GetFieldNumber(record, field)));
    case FieldKind::kText:
      return GbkJson(GetFieldText(record, field));
    // This yields a JSON array with one string for each of the kIdTypeSlots slots, empty slots
    // included.
    case FieldKind::kIdTypes: {
      std::string out = "[";
      for (size_t slot = 0; slot < kIdTypeSlots; ++slot) {
        if (slot > 0) out += ", ";
        out += GbkJson(GetFieldText(record, field, slot));
      }
      return out + "]";
    }
  }
  // This is reached only for a kind outside the four handled above.
  return "null";
}

// The names that a billing-system value or bit mask stands for.
std::string BillingJson(const VersionConfigRecord& record, const VersionField& field) {
  // The field is recognised by its offset in the record, not by its name.
  if (field.offset == offsetof(VersionConfigRecord, billing_system)) {
    return ", \"system\": " + GbkJson(BillingSystemName(record.billing_system));
  }
  if (field.offset == offsetof(VersionConfigRecord, usable_billing_systems)) {
    std::string out = ", \"systems\": [";
    bool first = true;
    for (const text::NamedValue& bit : text::kUsableBillingSystemBits) {
      // Each bit.value is a bit position, so a value of 3 tests bit 3 of the mask.
      if ((record.usable_billing_systems >> bit.value & 1) == 0) continue;
      out += first ? "" : ", ";
      out += GbkJson(bit.name);
      first = false;
    }
    return out + "]";
  }
  // Other fields add nothing, so Show's JSON object for them closes right after "value".
  return "";
}

// The file over the defaults, as the library would see it.
bool ReadConfig(const std::string& path, VersionConfigRecord* record, VersionFileFormat* format) {
  // Whatever ReadVersionFile leaves unset keeps its default value.
  SetVersionDefaults(record);
  return ReadVersionFile(path, record, format);
}

int Show(const std::vector<std::string>& args) {
  // -1 tells ConfigCommand to print the usage text.
  if (args.size() > 1) return -1;
  std::string path = args.empty() ? DefaultVersionConfigPath() : args[0];
  VersionConfigRecord record;
  VersionFileFormat format;
  if (!ReadConfig(path, &record, &format)) {
    std::fprintf(stderr, "ostrel-tool: %s is missing or no valid version configuration\n",
                 path.c_str());
    return 1;
  }
  std::printf("{\"file\": %s,\n \"format\": \"%s\",\n \"fields\": [\n", JsonString(path).c_str(),
              format == VersionFileFormat::kOlder ? "older" : "current");
  const char* separator = "";
  // The fields are listed in the order VersionFields returns them; the separator puts a comma
  // before every entry except the first.
  for (const VersionField& field : VersionFields()) {
    std::printf("%s  {\"name\": \"%s\", \"offset\": %zu, \"label\": %s, \"value\": %s%s}",
                separator, field.name, field.offset, GbkJson(field.label).c_str(),
                FieldValueJson(record, field).c_str(), BillingJson(record, field).c_str());
    separator = ",\n";
  }
  std::printf("\n]}\n");
  return 0;
}

// Sets the field from its command-line text; on failure, what is wrong with
// the value.
std::optional<std::string> SetValue(VersionConfigRecord* record, const VersionField& field,
                                    const std::string& value) {
  switch (field.kind) {
    case FieldKind::kNumber: {
      // The maximum follows the field's byte width: 1 gives 255, 2 gives 65535, 3 gives 16777215.
      // Widths of 4 or more use UINT32_MAX, which also avoids shifting by 32.
      uint32_t max = field.size >= 4 ? UINT32_MAX : (1u << (8 * field.size)) - 1;
      uint32_t number = 0;
      if (!ParseNumber(value, max, &number)) return "a number from 0 to " + std::to_string(max);
      SetFieldNumber(record, field, number);
      return std::nullopt;
    }
    case FieldKind::kIpv4: {
      uint32_t address = 0;
      if (!ParseDotted(value, &address)) return std::string("a dotted IPv4 address");
      SetFieldNumber(record, field, address);
      return std::nullopt;
    }
    case FieldKind::kText: {
      std::string why;
      // One byte of the slot is kept back for the terminator.
      const std::optional<std::string> gbk = tools::FieldText(value, field.size - 1, &why);
      if (!gbk) return why;
      SetFieldText(record, field, *gbk);
      return std::nullopt;
    }
    case FieldKind::kIdTypes: {
      // A comma-separated list; slots beyond it are cleared.
      std::vector<std::string> types;
      // An empty value leaves types empty, so every slot is cleared. "A,B" gives ["A", "B"].
      for (size_t start = 0; !value.empty();) {
        size_t comma = value.find(',', start);
        std::string why;
        const std::optional<std::string> gbk =
            tools::FieldText(value.substr(start, comma - start), kIdTypeChars, &why);
        if (!gbk) return "each ID type: " + why;
        types.push_back(*gbk);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      // The count is checked only after every entry has passed FieldText, so a bad entry is
      // reported before a list that is too long.
      if (types.size() > kIdTypeSlots)
        return "at most " + std::to_string(kIdTypeSlots) + " ID types";
      // resize pads the list with empty strings, which clear the slots the list does not reach.
      types.resize(kIdTypeSlots);
      for (size_t slot = 0; slot < kIdTypeSlots; ++slot)
        SetFieldText(record, field, types[slot], slot);
      return std::nullopt;
    }
  }
  // This is reached only for a kind outside the four handled above.
  return std::string("no value this tool can set");
}

int Set(const std::vector<std::string>& args) {
  // The arguments are NAME VALUE [FILE]; any other count returns -1 and leads to the usage text.
  if (args.size() < 2 || args.size() > 3) return -1;
  const VersionField* field = FindVersionField(args[0]);
  if (field == nullptr) {
    std::fprintf(stderr, "ostrel-tool: no field '%s' (see config show)\n", args[0].c_str());
    return 2;
  }
  std::string path = args.size() == 3 ? args[2] : DefaultVersionConfigPath();
  VersionConfigRecord record;
  VersionFileFormat format;
  if (!ReadConfig(path, &record, &format)) {
    // A missing file starts from the defaults; a damaged one is left alone,
    // since every setting of the configuration tool would be lost with it.
    if (platform::PathExists(path)) {
      std::fprintf(stderr, "ostrel-tool: %s is no valid version configuration; not changed\n",
                   path.c_str());
      return 1;
    }
    // The defaults are set again, so the record holds only defaults whatever the failed read left
    // in it.
    SetVersionDefaults(&record);
  }
  // A rejected value exits with 2 before anything is written, so the file stays as it was.
  if (const std::optional<std::string> why = SetValue(&record, *field, args[1])) {
    std::fprintf(stderr, "ostrel-tool config: %s: %s\n", field->name, why->c_str());
    return 2;
  }
  if (const platform::Status written = WriteVersionFile(path, &record); !written.ok()) {
    std::fprintf(stderr, "ostrel-tool: cannot write %s: %s\n", path.c_str(),
                 written.ToString().c_str());
    return 1;
  }
  return 0;
}

int ConfigCommand(const std::vector<std::string>& args) {
  // -1 covers both an unknown sub-command and a wrong argument count inside show or set; both
  // print the same usage text.
  int status = -1;
  if (!args.empty() && args[0] == "show") {
    status = Show(std::vector<std::string>(args.begin() + 1, args.end()));
  } else if (!args.empty() && args[0] == "set") {
    status = Set(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  if (status == -1) {
    std::fprintf(stderr,
                 "usage: ostrel-tool config show [FILE]\n"
                 "       ostrel-tool config set NAME VALUE [FILE]\n");
    return 2;
  }
  return status;
}

}  // namespace

OSTREL_TOOL_COMMAND(config, "config",
                    "config show [FILE] | config set NAME VALUE [FILE]  (qelversion.cfg)",
                    ConfigCommand);

}  // namespace ostrel::tool
