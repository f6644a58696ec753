#include "platform/profile.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/env.h"
#include "platform/text_file.h"

namespace ostrel::platform {

namespace {

// "[name]": the name between '[' and the last ']', without blanks.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = TrimBlanks(line);
  if (!line.starts_with('[')) return std::nullopt;
  size_t close = line.rfind(']');
  if (close == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(1, close - 1));
}

// "key=value": both without blanks at the ends. Lines without '=' hold no value.
bool SplitEntry(std::string_view line, std::string_view* key, std::string_view* value) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = TrimBlanks(line.substr(0, eq));
  *value = TrimBlanks(line.substr(eq + 1));
  return true;
}

// Where a key lies in a file's lines. The first section of the name counts,
// and in it the first line of the key, as with the Windows functions.
struct Location {
  bool section_found = false;
  size_t section_end = 0;  // one past the section's last non-blank line
  std::optional<size_t> key_line;
};

Location Find(const std::vector<std::string_view>& lines, std::string_view section,
              std::string_view key) {
  // Names in the file are read without blanks at their ends, so the names
  // looked for are too, as the Windows functions do.
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  Location at;
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string_view> name = SectionName(lines[i])) {
      if (inside) break;
      inside = !at.section_found && EqualsIgnoreCase(*name, section);
      if (inside) {
        at.section_found = true;
        at.section_end = i + 1;
      }
      continue;
    }
    if (!inside) continue;
    if (!TrimBlanks(lines[i]).empty()) at.section_end = i + 1;
    std::string_view k, v;
    if (!at.key_line && SplitEntry(lines[i], &k, &v) && EqualsIgnoreCase(k, key)) at.key_line = i;
  }
  return at;
}

// Matching quotes around a whole value are not part of it.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

ProfileFile::ProfileFile(const std::string& file) {
  if (ReadFile(file, &contents_)) lines_ = SplitLines(contents_);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key,
                                   std::string_view default_value) const {
  Location at = Find(lines_, section, key);
  std::string_view k, v;
  if (!at.key_line || !SplitEntry(lines_[*at.key_line], &k, &v)) {
    return std::string(default_value);
  }
  return std::string(StripQuotes(v));
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int default_value) const {
  std::string text = GetString(section, key, "");
  if (text.empty()) return default_value;
  // Like RtlUnicodeStringToInteger: blanks, a sign, then digits up to the
  // first other character, overflow wrapping in 32 bits.
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int>(value);
}

std::string GetProfileString(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view default_value) {
  return ProfileFile(file).GetString(section, key, default_value);
}

int GetProfileInt(const std::string& file, std::string_view section, std::string_view key,
                  int default_value) {
  return ProfileFile(file).GetInt(section, key, default_value);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  // Such names or values could not be read back as they were written.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      TrimBlanks(key).empty() || TrimBlanks(key).starts_with('[')) {
    return false;
  }
  std::string entry = std::string(TrimBlanks(key)) + "=" + std::string(value);
  return RewriteFile(file, /*create=*/true, [&](std::string* contents) {
    // New lines follow the file's own line ending.
    size_t first_lf = contents->find('\n');
    bool lf_only =
        first_lf != std::string::npos && (first_lf == 0 || (*contents)[first_lf - 1] != '\r');
    const char* eol = lf_only ? "\n" : "\r\n";
    std::vector<std::string_view> lines = SplitLines(*contents);
    Location at = Find(lines, section, key);
    std::vector<std::string> added;
    size_t insert_at = lines.size();
    if (at.key_line) {
      insert_at = *at.key_line;
    } else if (at.section_found) {
      insert_at = at.section_end;
    } else {
      added.push_back("[" + std::string(TrimBlanks(section)) + "]");
    }
    added.push_back(entry);
    // Rebuild from slices of the old text so that every kept line keeps its
    // own bytes and ending.
    std::string out;
    std::string_view rest = *contents;
    for (size_t i = 0; i < lines.size(); ++i) {
      size_t end = rest.find('\n');
      std::string_view raw = end == std::string_view::npos ? rest : rest.substr(0, end + 1);
      rest.remove_prefix(raw.size());
      if (i == insert_at) {
        for (const std::string& line : added) out.append(line).append(eol);
      }
      if (at.key_line && i == *at.key_line) continue;
      out.append(raw);
      if (end == std::string_view::npos) out.append(eol);
    }
    if (insert_at >= lines.size()) {
      for (const std::string& line : added) out.append(line).append(eol);
    }
    *contents = std::move(out);
    return true;
  });
}

}  // namespace ostrel::platform
