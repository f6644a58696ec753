// The debugger output (OutputDebugStringA): syslog at debug priority under the
// ident "ostrel". Tests install a hook to see what was sent. Like the
// debugger output with no debugger attached, it drops messages while no
// syslog daemon listens; one that starts later is found within seconds.
#ifndef OSTREL_PLATFORM_DEBUG_OUTPUT_H_
#define OSTREL_PLATFORM_DEBUG_OUTPUT_H_

#include <functional>
#include <string_view>

namespace ostrel::platform {

void DebugOutput(std::string_view text);

// While a hook is set, messages go to it instead of syslog. Pass an empty
// function to remove it. Thread-safe.
void SetDebugOutputHook(std::function<void(std::string_view)> hook);

}  // namespace ostrel::platform

#endif  // OSTREL_PLATFORM_DEBUG_OUTPUT_H_
