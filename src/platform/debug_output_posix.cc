#include <syslog.h>

#include <memory>
#include <mutex>

#include "platform/debug_output.h"

namespace ostrel::platform {

namespace {

using Hook = std::function<void(std::string_view)>;

std::mutex hook_mutex;
std::shared_ptr<const Hook> hook;  // guarded by hook_mutex

}  // namespace

void DebugOutput(std::string_view text) {
  std::shared_ptr<const Hook> current;
  {
    std::lock_guard<std::mutex> lock(hook_mutex);
    current = hook;
  }
  // Called outside the lock, so a hook may itself replace the hook.
  if (current) {
    (*current)(text);
    return;
  }
  static std::once_flag opened;
  std::call_once(opened, [] { openlog("ostrel", LOG_PID, LOG_USER); });
  // The text is data, never a format.
  syslog(LOG_DEBUG, "%.*s", static_cast<int>(text.size()), text.data());
}

void SetDebugOutputHook(std::function<void(std::string_view)> new_hook) {
  std::shared_ptr<const Hook> replacement;
  if (new_hook) replacement = std::make_shared<const Hook>(std::move(new_hook));
  std::lock_guard<std::mutex> lock(hook_mutex);
  hook = std::move(replacement);
}

}  // namespace ostrel::platform
