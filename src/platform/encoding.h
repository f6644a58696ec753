// Conversion between the system's GBK texts and UTF-8, for the places where a
// person reads them (tool output, windows).
#ifndef OSTREL_PLATFORM_ENCODING_H_
#define OSTREL_PLATFORM_ENCODING_H_

#include <string>
#include <string_view>

namespace ostrel::platform {

// Bytes that are not valid in the source encoding become U+FFFD ("?" going to
// GBK); the conversion never fails.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// True when `gbk` is entirely valid GBK.
bool IsValidGbk(std::string_view gbk);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_ENCODING_H_
