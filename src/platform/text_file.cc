/*
 * Small string helpers for line-based text: splitting into lines, comparing names without regard
 * to ASCII case while leaving GBK trail bytes as they are, and trimming blanks. SplitLines and
 * TrimBlanks return views into the caller's text, which must outlive them.
 */
#include "platform/text_file.h"

namespace ostrel::platform {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Only one CR is stripped: "a\r\r\n" gives "a\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A final '\n' adds no empty last line: "a\nb\n" gives {"a", "b"}.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) -> unsigned char {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
  };
  bool trail = false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (trail) {
      if (x != y) return false;
      trail = false;
      continue;
    }
    if (lower(x) != lower(y)) return false;
    // A byte from 0x81 to 0xFE starts a pair, and its next byte is compared exactly: 0xB0 'A' and
    // 0xB0 'a' differ.
    trail = x >= 0x81 && x <= 0xFE;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t");
  // A text of only blanks gives an empty view.
  if (begin == std::string_view::npos) return std::string_view();
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace ostrel::platform
