#include "platform/debug_output.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/local_time.h"
#include "testing/child_process.h"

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

// Exit codes of the syslog child.
constexpr int kDelivered = 0;
constexpr int kNoPrivateDev = 77;
constexpr int kNothingArrived = 1;
constexpr int kWrongMessage = 2;

// A syslog daemon of the child's own: a datagram socket at /dev/log on a
// /dev that only the child's private mount namespace sees.
int ListenAsSyslog() {
  if (unshare(CLONE_NEWNS) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return -1;
  // Nothing mounted here may reach the machine's own namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return -1;
  if (mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0) return -1;
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return -1;
  timeval wait{0, 100 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  return fd;
}

// Without a hook the text reaches a syslog daemon, even one that appears
// while the process runs: the search for it is repeated every few seconds.
TEST_F(DebugOutputTest, WithoutAHookOutputReachesAListeningSyslog) {
  SetDebugOutputHook({});
  // A syslog that was missing a moment ago, as far as this process knows.
  DebugOutput("before the daemon");
  testing::ChildProcess child([] {
    int daemon = ListenAsSyslog();
    if (daemon < 0) return kNoPrivateDev;
    // A connection to the machine's own syslog, made by this process before
    // the fork, would still lead there.
    closelog();
    const std::string text = "to syslog %s %n";
    const int64_t deadline = MonotonicMilliseconds() + 8000;
    char buf[512];
    ssize_t n = -1;
    while (n <= 0 && MonotonicMilliseconds() < deadline) {
      DebugOutput(text);
      n = recv(daemon, buf, sizeof(buf), 0);
    }
    if (n <= 0) return kNothingArrived;
    // "<15>Jun 11 20:15:03 ostrel[pid]: text": user facility, debug priority.
    const std::string message(buf, static_cast<size_t>(n));
    const std::string tail = "ostrel[" + std::to_string(getpid()) + "]: " + text;
    const bool whole = message.rfind("<15>", 0) == 0 && message.size() >= tail.size() &&
                       message.compare(message.size() - tail.size(), tail.size(), tail) == 0;
    return whole ? kDelivered : kWrongMessage;
  });
  int status = child.Wait(20000);
  if (status == kNoPrivateDev) GTEST_SKIP() << "no private mount namespace for a /dev/log";
  EXPECT_EQ(kDelivered, status);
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
