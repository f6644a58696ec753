// Texts the operator types (UTF-8) for a fixed-size text field of a record or
// file (GBK bytes, zero-padded). A text that does not fit is refused, never
// cut or half-converted: a shortened card number is another card.
#ifndef OSTREL_TOOLS_COMMON_FIELD_TEXT_H_
#define OSTREL_TOOLS_COMMON_FIELD_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/encoding.h"

namespace ostrel::tools {

// The GBK bytes of `utf8` when it converts whole and has at most `max_bytes`
// of them; otherwise nullopt, with the reason in `*why`.
inline std::optional<std::string> FieldText(std::string_view utf8, size_t max_bytes,
                                            std::string* why) {
  size_t replaced = 0;
  std::optional<std::string> gbk = platform::Utf8ToGbk(utf8, &replaced);
  if (!gbk) {
    *why = "cannot be converted to GBK (the system's GBK converter failed to load)";
  } else if (replaced > 0) {
    *why = "has characters that GBK cannot hold";
  } else if (gbk->size() > max_bytes) {
    // A Chinese character takes two of them.
    *why = "at most " + std::to_string(max_bytes) + " characters";
  } else {
    return gbk;
  }
  return std::nullopt;
}

// A GBK text for a person to read; when it cannot be converted, its
// ASCII characters with U+FFFD for every other byte, so output goes on.
inline std::string DisplayText(std::string_view gbk) {
  if (std::optional<std::string> utf8 = platform::GbkToUtf8(gbk)) return *utf8;
  std::string out;
  for (unsigned char c : gbk) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "\xEF\xBF\xBD";
  return out;
}

}  // namespace ostrel::tools

#endif  // OSTREL_TOOLS_COMMON_FIELD_TEXT_H_
