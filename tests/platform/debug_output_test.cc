#include "platform/debug_output.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::platform {
namespace {

class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDebugOutputHook([this](std::string_view text) {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.emplace_back(text);
    });
  }
  void TearDown() override { SetDebugOutputHook({}); }

  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  std::mutex mutex_;
  std::vector<std::string> seen_;
};

TEST_F(DebugOutputTest, HookSeesTheExactBytes) {
  const std::string texts[] = {"plain", "%s%n%d format signs", "\xCA\xB5\xC3\xFB",
                               std::string("nul\0inside", 10), ""};
  for (const std::string& text : texts) DebugOutput(text);
  EXPECT_EQ(Seen(), std::vector<std::string>(std::begin(texts), std::end(texts)));
}

TEST_F(DebugOutputTest, WithoutAHookOutputGoesToSyslog) {
  SetDebugOutputHook({});
  DebugOutput("to syslog %s %n");  // a format sign must not be read as one
  EXPECT_TRUE(Seen().empty());
}

TEST_F(DebugOutputTest, HookMayReplaceItself) {
  int calls = 0;
  SetDebugOutputHook([&](std::string_view) {
    ++calls;
    SetDebugOutputHook({});
  });
  DebugOutput("one");
  DebugOutput("two");
  EXPECT_EQ(calls, 1);
}

TEST_F(DebugOutputTest, MessagesFromManyThreadsAllArrive) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) DebugOutput(std::to_string(t) + ":" + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(Seen().size(), 400u);
}

}  // namespace
}  // namespace ostrel::platform
