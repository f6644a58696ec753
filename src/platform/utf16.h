// UTF-16 texts of Windows file formats (database headers, version resources)
// turned into UTF-8 for the rest of the system.
#ifndef OSTREL_PLATFORM_UTF16_H_
#define OSTREL_PLATFORM_UTF16_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::platform {

// UTF-8 of at most `units` UTF-16LE units at `bytes`, up to the first zero
// unit; a lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const uint8_t* bytes, size_t units);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_UTF16_H_
