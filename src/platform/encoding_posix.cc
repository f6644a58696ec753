#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/encoding.h"

namespace ostrel::platform {

namespace {

// The bytes at the front of `text` that make one character iconv could not
// convert: a whole sequence (a character GBK lacks), the start of one that is
// cut off, or a single stray byte.
size_t Utf8Stretch(std::string_view text) {
  unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 1;
  size_t n = 1;
  while (n < length && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
    ++n;
  }
  return n;
}

// Converts `in` with iconv, putting `replacement` in the place of every input
// sequence it cannot convert and skipping that sequence. Counts the
// replacements in `*bad`. Nullopt when iconv has no converter to offer.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::string_view replacement, bool from_utf8, size_t* bad) {
  *bad = 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buf[1024];
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  while (src_left > 0) {
    char* dst = buf;
    size_t dst_left = sizeof(buf);
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buf, sizeof(buf) - dst_left);
    if (rc != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ (a bad or unmappable sequence) or EINVAL (cut off at the end).
    size_t skip = from_utf8 ? Utf8Stretch(std::string_view(src, src_left)) : 1;
    out.append(replacement);
    ++*bad;
    src += skip;
    src_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk, size_t* replaced) {
  size_t bad;
  std::optional<std::string> out = Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD", false, &bad);
  if (replaced != nullptr) *replaced = bad;
  return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8, size_t* replaced) {
  size_t bad;
  std::optional<std::string> out = Convert("GBK", "UTF-8", utf8, "?", true, &bad);
  if (replaced != nullptr) *replaced = bad;
  return out;
}

bool IsValidGbk(std::string_view gbk) {
  size_t bad;
  return Convert("UTF-8", "GBK", gbk, "", false, &bad).has_value() && bad == 0;
}

}  // namespace ostrel::platform
