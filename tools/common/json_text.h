// JSON output of the tools.
#ifndef OSTREL_TOOLS_COMMON_JSON_TEXT_H_
#define OSTREL_TOOLS_COMMON_JSON_TEXT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "field_text.h"

namespace ostrel::tool {

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
inline std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The same for one of the system's GBK texts.
inline std::string GbkJson(std::string_view gbk) { return JsonString(tools::DisplayText(gbk)); }

}  // namespace ostrel::tool

#endif  // OSTREL_TOOLS_COMMON_JSON_TEXT_H_
