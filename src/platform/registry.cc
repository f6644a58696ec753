#include "platform/registry.h"

#include <dirent.h>

#include <cstdio>
#include <vector>

#include "platform/env.h"
#include "platform/text_file.h"

namespace ostrel::platform {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kDwordPrefix = "dword:";

// One value line, `"Name"="text"` or `"Name"=dword:0000001e`; the default
// value is written `@=`. Values of other types (hex:...) are kept on rewrite
// but read as neither string nor dword.
struct ValueLine {
  enum class Type { kString, kDword, kOther };
  std::string name;
  Type type = Type::kOther;
  std::string text;
  uint32_t dword = 0;
};

std::string Quote(std::string_view raw) {
  std::string out = "\"";
  for (char c : raw) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      // A line break would split the value over two lines and lose its tail.
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// Reads the quoted text at the front of `*rest` (which starts with '"') and
// removes it from `*rest`. False when the closing quote is missing.
bool Unquote(std::string_view* rest, std::string* out) {
  out->clear();
  for (size_t i = 1; i < rest->size(); ++i) {
    char c = (*rest)[i];
    if (c == '"') {
      rest->remove_prefix(i + 1);
      return true;
    }
    if (c == '\\' && i + 1 < rest->size()) {
      char next = (*rest)[++i];
      *out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      *out += c;
    }
  }
  return false;
}

bool ParseDword(std::string_view hex, uint32_t* value) {
  if (hex.empty() || hex.size() > 8) return false;
  uint32_t v = 0;
  for (char c : hex) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    v = (v << 4) | static_cast<uint32_t>(digit);
  }
  *value = v;
  return true;
}

// False for anything that is not a well-formed value line: the header, key
// lines, blank lines and broken lines are all skipped by readers.
bool ParseValueLine(std::string_view line, ValueLine* value) {
  std::string_view rest = TrimBlanks(line);
  if (rest.starts_with('@')) {
    value->name.clear();
    rest.remove_prefix(1);
  } else if (!rest.starts_with('"') || !Unquote(&rest, &value->name)) {
    return false;
  }
  rest = TrimBlanks(rest);
  if (!rest.starts_with('=')) return false;
  rest = TrimBlanks(rest.substr(1));
  if (rest.starts_with('"')) {
    value->type = ValueLine::Type::kString;
    return Unquote(&rest, &value->text) && rest.empty();
  }
  if (rest.size() >= kDwordPrefix.size() &&
      EqualsIgnoreCase(rest.substr(0, kDwordPrefix.size()), kDwordPrefix)) {
    value->type = ValueLine::Type::kDword;
    return ParseDword(rest.substr(kDwordPrefix.size()), &value->dword);
  }
  value->type = ValueLine::Type::kOther;
  return !rest.empty();
}

std::string FormatValueLine(std::string_view name, std::string_view data) {
  return (name.empty() ? std::string("@") : Quote(name)) + "=" + std::string(data);
}

// The last well-formed line for `name` wins, as when the file is imported.
bool FindValue(const std::string& file, std::string_view name, ValueLine* found) {
  std::string contents;
  if (!ReadFile(file, &contents)) return false;
  bool any = false;
  ValueLine value;
  for (std::string_view line : SplitLines(contents)) {
    if (ParseValueLine(line, &value) && EqualsIgnoreCase(value.name, name)) {
      *found = value;
      any = true;
    }
  }
  return any;
}

// Replaces every line of the value `name` with one holding `data` (kept where
// the first one stood, under its name as written there), keeping all other
// lines as they are.
bool StoreValue(const std::string& file, std::string_view name, std::string_view data) {
  return RewriteFile(file, /*create=*/false, [&](std::string* contents) {
    std::vector<std::string_view> lines = SplitLines(*contents);
    std::string out;
    if (lines.empty() || !EqualsIgnoreCase(TrimBlanks(lines.front()), kHeader)) {
      out.append(kHeader).append("\r\n");
    }
    bool stored = false;
    ValueLine value;
    for (std::string_view line : lines) {
      if (ParseValueLine(line, &value) && EqualsIgnoreCase(value.name, name)) {
        if (stored) continue;
        out.append(FormatValueLine(value.name, data)).append("\r\n");
        stored = true;
      } else {
        out.append(line).append("\r\n");
      }
    }
    if (!stored) out.append(FormatValueLine(name, data)).append("\r\n");
    *contents = std::move(out);
    return true;
  });
}

// A key name may not leave the registry folder, nor hold a path separator.
bool IsValidKeyPath(std::string_view path) {
  if (path.empty()) return false;
  while (!path.empty()) {
    size_t end = path.find('\\');
    std::string_view part = path.substr(0, end);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      return false;
    }
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return true;
}

// Key names ignore case, as on Windows: a folder or file that exists under
// another case is the same key.
std::string MatchExistingName(const std::string& dir, std::string name) {
  if (PathExists(JoinPath(dir, name))) return name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return name;
  while (const dirent* entry = readdir(d)) {
    if (EqualsIgnoreCase(entry->d_name, name)) {
      name = entry->d_name;
      break;
    }
  }
  closedir(d);
  return name;
}

bool NameHasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

std::string RegistryKeyFile(RegistryHive hive, std::string_view path) {
  std::string file = JoinPath(JoinPath(SystemRoot(), "registry"),
                              hive == RegistryHive::kLocalMachine ? "HKLM" : "HKCU");
  while (path.ends_with('\\')) path.remove_suffix(1);
  while (!path.empty()) {
    size_t end = path.find('\\');
    std::string part(path.substr(0, end));
    if (!part.empty()) {
      if (end == std::string_view::npos) part += ".reg";
      file = JoinPath(file, MatchExistingName(file, part));
    }
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return file;
}

bool RegistryKey::Open(RegistryHive hive, std::string_view path) {
  file_.clear();
  if (!IsValidKeyPath(path)) return false;
  std::string file = RegistryKeyFile(hive, path);
  if (!PathExists(file) || IsDirectory(file)) return false;
  file_ = std::move(file);
  return true;
}

bool RegistryKey::Create(RegistryHive hive, std::string_view path) {
  file_.clear();
  if (!IsValidKeyPath(path)) return false;
  std::string file = RegistryKeyFile(hive, path);
  if (!PathExists(file)) {
    std::string dir = file.substr(0, file.rfind('/'));
    bool made = CreateDirectories(dir) && RewriteFile(file, /*create=*/true, [](std::string* c) {
                  // Another process may have made it meanwhile; keep its values.
                  if (c->empty()) c->append(kHeader).append("\r\n");
                  return true;
                });
    if (!made) return false;
  }
  if (IsDirectory(file)) return false;
  file_ = std::move(file);
  return true;
}

bool RegistryKey::GetString(std::string_view name, std::string* value) const {
  ValueLine found;
  if (!is_open() || !FindValue(file_, name, &found) || found.type != ValueLine::Type::kString) {
    return false;
  }
  *value = std::move(found.text);
  return true;
}

bool RegistryKey::SetString(std::string_view name, std::string_view value) {
  if (!is_open() || NameHasNul(name) || NameHasNul(value)) return false;
  return StoreValue(file_, name, Quote(value));
}

bool RegistryKey::GetDword(std::string_view name, uint32_t* value) const {
  ValueLine found;
  if (!is_open() || !FindValue(file_, name, &found) || found.type != ValueLine::Type::kDword) {
    return false;
  }
  *value = found.dword;
  return true;
}

bool RegistryKey::SetDword(std::string_view name, uint32_t value) {
  if (!is_open() || NameHasNul(name)) return false;
  char data[32];
  std::snprintf(data, sizeof(data), "dword:%08x", value);
  return StoreValue(file_, name, data);
}

}  // namespace ostrel::platform
