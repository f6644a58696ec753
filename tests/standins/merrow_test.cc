/*
 * These tests cover CMerrowFile, a settings store kept in merrow.ini under the site root, through
 * bar id, host address, port and a name set by SetAppendParam and read by GetNBName. They check
 * that values written by one object are seen by later objects and by other processes. Several
 * calls use objects never given Init, so those calls are expected to work without it. Texts are
 * bounded to the caller's buffer and cut at a line break. Concurrent writers in two processes must
 * not lose each other's entries.
 */
#include "merrow/merrow.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/env.h"
#include "testing/temp_site.h"

namespace {

// A fresh object for each read means the value comes from the file, not from object state. The
// zeroed buffer makes a read that writes nothing come back as "".
std::string BarId() {
  CMerrowFile file;
  file.Init();
  char buffer[32] = {};
  file.GetBarId(buffer, sizeof buffer);
  return buffer;
}

std::string HostIp() {
  CMerrowFile file;
  file.Init();
  char buffer[32] = {};
  file.GetHostIp(buffer, sizeof buffer);
  return buffer;
}

// Runs `body` in a child process and waits for it to succeed.
template <typename F>
void InChild(F body) {
  // The child ends with _exit, so it skips the test framework's exit handlers, and the parent
  // judges it only by its exit status.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class MerrowTest : public ::testing::Test {
 protected:
  ostrel::testing::TempSite site_;
};

TEST_F(MerrowTest, NothingStoredReadsEmpty) {
  EXPECT_EQ(BarId(), "");
  EXPECT_EQ(HostIp(), "");
  EXPECT_EQ(CMerrowFile().GetNBName(), "");
}

TEST_F(MerrowTest, ValuesSetAreReadByLaterObjectsAndOtherProcesses) {
  const std::string name = "\xcd\xf8\xb0\xc9 \"Sky\" ";  // GBK, with quotes and a blank
  {
    CMerrowFile file;
    file.Init();
    EXPECT_EQ(file.SetBarId("4401060001"), 1);
    EXPECT_EQ(file.SetAppendParam(name.c_str()), 1);
    EXPECT_EQ(file.SetHostIp("127.0.0.9"), 1);
    EXPECT_EQ(file.SetHostPort(5000), 1);
  }
  EXPECT_EQ(BarId(), "4401060001");
  EXPECT_EQ(HostIp(), "127.0.0.9");
  EXPECT_EQ(CMerrowFile().GetNBName(), name);
  EXPECT_TRUE(ostrel::platform::PathExists(site_.root() + "/merrow.ini"));

  // Both children call the store with no Init; the second child's write replaces the bar id but
  // keeps the host address.
  InChild([&] { return BarId() == "4401060001" && CMerrowFile().GetNBName() == name; });
  InChild([] { return CMerrowFile().SetBarId("4401060002") == 1; });
  EXPECT_EQ(BarId(), "4401060002");
  EXPECT_EQ(HostIp(), "127.0.0.9");
}

TEST_F(MerrowTest, TextsAreBoundedToTheBufferAndEndAtALineBreak) {
  CMerrowFile file;
  file.Init();
  ASSERT_EQ(file.SetBarId("1234567890123456789012345"), 1);
  char buffer[24];
  std::memset(buffer, '#', sizeof buffer);
  // A size of 21 yields 20 characters and a terminator, and the bytes past that size stay '#'.
  file.GetBarId(buffer, 21);
  EXPECT_STREQ(buffer, "12345678901234567890");
  EXPECT_EQ(std::string(buffer + 21, 3), "###");

  // A name received from the network must not add entries of its own.
  ASSERT_EQ(file.SetAppendParam("Cafe\r\nBarId=666"), 1);
  EXPECT_EQ(file.GetNBName(), "Cafe");
  EXPECT_EQ(BarId(), "1234567890123456789012345");
}

// Two processes writing different values at once: each write replaces the
// file whole under the lock, so neither loses the other's value.
TEST_F(MerrowTest, ConcurrentWritersKeepEachOthersValues) {
  // The child writes bar ids 0 to 99 while the parent writes host addresses. If a write replaced
  // the file from a stale read, the final values would not both be the last ones.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = true;
    for (int i = 0; i < 100; ++i) ok &= CMerrowFile().SetBarId(std::to_string(i).c_str()) == 1;
    _exit(ok ? 0 : 1);
  }
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(CMerrowFile().SetHostIp(("127.0.0." + std::to_string(i)).c_str()), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(BarId(), "99");
  EXPECT_EQ(HostIp(), "127.0.0.99");
}

}  // namespace
