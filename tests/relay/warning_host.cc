// A host process for the unactivated-card warning limit: it logs on `count`
// unactivated cards one after another, each once the warning before it has
// been traced, then waits. The warning that reaches the limit ends it with
// status 0; ending any other way, it exits with 3.
#include <cstdlib>
#include <string>

#include "ostrel/ostrel.h"
#include "platform/env.h"
#include "platform/local_time.h"
#include "relay/new_log.h"
#include "relay/relay_test_util.h"

namespace {

// Message boxes the headless view traced: "未刷卡" in each warning.
size_t TracedWarnings() {
  std::string trace;
  ostrel::platform::ReadFile(ostrel::platform::SystemRoot() + "/qelidlog.txt", &trace);
  const std::string mark = "\xce\xb4\xcb\xa2\xbf\xa8";
  size_t count = 0;
  for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 0;
  for (int i = 0; i < count; ++i) {
    ID_LOG_RECORD record = ostrel::testing::MakeEvent(
        ostrel::kEventLogOn, std::to_string(2000000000 + i).c_str(), "10.0.0.5");
    QelWriteNewLog(&record);
    const int64_t deadline = ostrel::platform::MonotonicMilliseconds() + 10000;
    while (TracedWarnings() < static_cast<size_t>(i + 1) &&
           ostrel::platform::MonotonicMilliseconds() < deadline) {
      ostrel::platform::SleepMilliseconds(10);
    }
  }
  ostrel::platform::SleepMilliseconds(10000);
  return 3;
}
