/*
 * Builds a fallback machine name from the address text.
 */
#include "relay/machine_name.h"

namespace ostrel {

std::string MachineNameFromIp(const std::string& ip_text) {
  std::string name;
  // Texts of 11 characters or fewer are used whole.
  size_t start = ip_text.size() > 11 ? ip_text.size() - 11 : 0;
  for (size_t i = start; i < ip_text.size(); ++i) {
    if (ip_text[i] != '.') name += ip_text[i];
  }
  return name;
}

}  // namespace ostrel
