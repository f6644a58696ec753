// Helpers shared by the registry and profile files: both are small text files
// of lines, matched without regard to case, and rewritten whole under a lock.
// Internal to the platform layer.
#ifndef OSTREL_PLATFORM_TEXT_FILE_H_
#define OSTREL_PLATFORM_TEXT_FILE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::platform {

// The lines of `text` without their CRLF or LF endings. A final line without
// an ending counts; the empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Compares ASCII letters without case, as Windows compares names. The byte
// after a GBK lead byte is never folded, so two Chinese names that differ only
// in a trail byte in the letter range stay different.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Drops spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

// Read-modify-write of a whole file, serialised with every other rewrite of a
// file in the same directory (an exclusive lock on the directory) and written
// atomically. `edit` gets the current contents (empty when the file is missing
// and `create` is set) and returns false to leave the file alone. False when
// the file is missing and !create, when `edit` refuses, or on an I/O error.
bool RewriteFile(const std::string& path, bool create,
                 const std::function<bool(std::string* contents)>& edit);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_TEXT_FILE_H_
