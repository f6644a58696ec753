/*
 * Maps Windows-style object names onto single files under the system root's run folder, creating
 * that folder when needed.
 */
#include "platform/named_object.h"

#include "platform/env.h"

namespace ostrel::platform {

std::string NamedObjectPath(std::string_view folder, std::string_view name,
                            std::string_view suffix) {
  for (std::string_view space : {"Global\\", "Local\\"}) {
    if (name.starts_with(space)) name.remove_prefix(space.size());
  }
  std::string file;
  for (char c : name) {
    if (c == '/') {
      // Escaping '%' as well keeps names distinct: "a/b" becomes "a%2Fb", while a literal "a%2Fb"
      // becomes "a%252Fb".
      file += "%2F";
    } else if (c == '%') {
      file += "%25";
    } else {
      file += c;
    }
  }
  file += suffix;
  std::string dir = JoinPath(JoinPath(SystemRoot(), "run"), folder);
  CreateDirectories(dir);
  return JoinPath(dir, file);
}

}  // namespace ostrel::platform
