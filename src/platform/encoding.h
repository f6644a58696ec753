// Conversion between the system's GBK texts and UTF-8, for the places where a
// person reads or types them (tool output, windows, command lines).
#ifndef OSTREL_PLATFORM_ENCODING_H_
#define OSTREL_PLATFORM_ENCODING_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::platform {

// Both return nullopt when the conversion cannot run at all (the system's
// converter for GBK is missing or fails to load); an empty result would
// otherwise pass for an empty text. Bytes that are not valid in the source
// encoding become U+FFFD ("?" going to GBK); `*replaced` (optional) counts
// them, so that a caller storing the text can refuse what GBK cannot hold.
std::optional<std::string> GbkToUtf8(std::string_view gbk, size_t* replaced = nullptr);
std::optional<std::string> Utf8ToGbk(std::string_view utf8, size_t* replaced = nullptr);

// True when `gbk` is entirely valid GBK (false when it cannot be told).
bool IsValidGbk(std::string_view gbk);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_ENCODING_H_
