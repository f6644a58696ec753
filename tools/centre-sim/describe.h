// How centre-sim names and shows the packets it receives: one log line each,
// texts converted from GBK to UTF-8.
#ifndef OSTREL_TOOLS_CENTRE_SIM_DESCRIBE_H_
#define OSTREL_TOOLS_CENTRE_SIM_DESCRIBE_H_

#include <string>
#include <string_view>

#include "centre/packet.h"
#include "script.h"

namespace ostrel::centre_sim {

Kind Classify(const PACKET_HEAD& head);

// "handshake head=58 1e 04 58 length=10 bar-id=\"...\"" and the like.
std::string Describe(const PACKET_HEAD& head, std::string_view body);

// A GBK text as a quoted UTF-8 text; quotes, backslashes and control
// characters escaped.
std::string Quote(std::string_view gbk);

}  // namespace ostrel::centre_sim

#endif  // OSTREL_TOOLS_CENTRE_SIM_DESCRIBE_H_
