// How hwaudit-sim shows the requests it receives: one log line each, every
// field decoded, texts converted from GBK to UTF-8.
#ifndef OSTREL_TOOLS_HWAUDIT_SIM_DESCRIBE_H_
#define OSTREL_TOOLS_HWAUDIT_SIM_DESCRIBE_H_

#include <string>
#include <string_view>

namespace ostrel::hwaudit_sim {

// A 200-byte request: "event ip=... user=\"张三\" ..." and the like.
std::string Describe(std::string_view request);

// A GBK text as a quoted UTF-8 text; quotes, backslashes and control
// characters escaped.
std::string Quote(std::string_view gbk);

}  // namespace ostrel::hwaudit_sim

#endif  // OSTREL_TOOLS_HWAUDIT_SIM_DESCRIBE_H_
