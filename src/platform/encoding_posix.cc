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

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

enum Direction { kGbkToUtf8, kUtf8ToGbk };

// Opening a converter costs far more than most conversions, so each thread
// keeps one per direction.
class Converters {
 public:
  ~Converters() {
    for (iconv_t cd : cd_) {
      if (cd != kNone) iconv_close(cd);
    }
  }
  // Null when iconv has no converter to offer.
  iconv_t Get(Direction direction) {
    iconv_t& cd = cd_[direction];
    if (cd == kNone) {
      cd = direction == kGbkToUtf8 ? iconv_open("UTF-8", "GBK") : iconv_open("GBK", "UTF-8");
    }
    return cd == kNone ? nullptr : cd;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_[2] = {kNone, kNone};
};

// Converts `in` with iconv, putting `replacement` in the place of every input
// sequence it cannot convert and skipping that sequence. Counts the
// replacements in `*bad`. Nullopt when iconv has no converter to offer.
std::optional<std::string> Convert(Direction direction, std::string_view in,
                                   std::string_view replacement, size_t* bad) {
  *bad = 0;
  thread_local Converters converters;
  iconv_t cd = converters.Get(direction);
  if (cd == nullptr) return std::nullopt;
  // Both encodings extend ASCII.
  if (IsAscii(in)) return std::string(in);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  const bool from_utf8 = direction == kUtf8ToGbk;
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
  return out;
}

}  // namespace

std::optional<std::string> GbkToUtf8(std::string_view gbk, size_t* replaced) {
  size_t bad;
  std::optional<std::string> out = Convert(kGbkToUtf8, gbk, "\xEF\xBF\xBD", &bad);
  if (replaced != nullptr) *replaced = bad;
  return out;
}

std::optional<std::string> Utf8ToGbk(std::string_view utf8, size_t* replaced) {
  size_t bad;
  std::optional<std::string> out = Convert(kUtf8ToGbk, utf8, "?", &bad);
  if (replaced != nullptr) *replaced = bad;
  return out;
}

bool IsValidGbk(std::string_view gbk) {
  size_t bad;
  return Convert(kGbkToUtf8, gbk, "", &bad).has_value() && bad == 0;
}

}  // namespace ostrel::platform
