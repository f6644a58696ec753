// Where the named kernel objects of one system root lie. Internal to the
// platform layer.
#ifndef OSTREL_PLATFORM_NAMED_OBJECT_H_
#define OSTREL_PLATFORM_NAMED_OBJECT_H_

#include <string>
#include <string_view>

namespace ostrel::platform {

// <system root>/run/<folder>/<name><suffix>, creating the folder when missing.
// The "Global\" and "Local\" name spaces are one here; '/' and '%' in a name
// are written %2F and %25, so every name is one file of the folder.
std::string NamedObjectPath(std::string_view folder, std::string_view name,
                            std::string_view suffix);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_NAMED_OBJECT_H_
