// The machine name both builds give an event whose host left it empty.
#ifndef OSTREL_RELAY_MACHINE_NAME_H_
#define OSTREL_RELAY_MACHINE_NAME_H_

#include <string>

namespace ostrel {

// "192.168.1.10" gives "92168110": the last 11 characters without their dots.
std::string MachineNameFromIp(const std::string& ip_text);

}  // namespace ostrel

#endif  // OSTREL_RELAY_MACHINE_NAME_H_
