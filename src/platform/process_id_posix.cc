#include <unistd.h>

#include "platform/process_id.h"

namespace ostrel::platform {

int64_t CurrentProcessId() { return static_cast<int64_t>(getpid()); }

}  // namespace ostrel::platform
