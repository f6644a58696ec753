/*
 * Tests the window bus, which models windows as Unix stream sockets in OSTREL_ROOT/run/windows.
 * Each socket file is named by the hex of its class bytes and title bytes. FindBusWindow picks a
 * file by class, title or both and checks, with an empty probe connection, that something accepts
 * on it. It returns a handle whose id is the socket file's inode. A send or post opens a
 * connection and writes a 36-byte little-endian head followed by the data; a send then waits for
 * an 8-byte signed result, while a post does not wait. RawListener plays a window with plain
 * socket calls, so the wire format is checked apart from the bus code; FakeWindow is a window
 * built on the bus itself.
 */
#include "platform/window_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "fakes/fake_window.h"
#include "testing/temp_site.h"

namespace ostrel::platform {
namespace {

using ::ostrel::testing::FakeWindow;
using ::ostrel::testing::TempSite;

// "DummyPolice" as the lower-case hex of its bytes, written out by hand so
// that the naming is checked independently of the bus code.
constexpr char kDummyPoliceFile[] = ".44756d6d79506f6c696365.sock";

// Reads OSTREL_ROOT at every call, so it follows a later change of that variable.
std::string WindowsDir() { return std::string(std::getenv("OSTREL_ROOT")) + "/run/windows"; }

int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A window written with plain socket calls, independent of the bus code.
class RawListener {
 public:
  // The backlog argument lets a test build a window whose connection queue fills up.
  explicit RawListener(const std::string& file_name, int backlog = 8)
      : path_(WindowsDir() + "/" + file_name) {
    std::filesystem::create_directories(WindowsDir());
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    EXPECT_LT(path_.size(), sizeof(addr.sun_path));
    // addr is zero-initialised and strncpy copies at most one byte less than sun_path, so the path
    // stays NUL-terminated; the EXPECT_LT above flags a path that would be cut.
    std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(listen(fd_, backlog), 0);
  }
  ~RawListener() {
    for (int fd : accepted_) close(fd);
    if (fd_ >= 0) close(fd_);
  }

  // Closes the listening socket but leaves its file behind, as a crashed
  // owner does.
  void Die() {
    close(fd_);
    // The socket file stays on disk, so a search finds the name with nothing accepting behind it.
    fd_ = -1;
  }

  // A connection that is queued and never taken.
  void ConnectOnce() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Kept in accepted_ so the connection stays queued until the destructor closes it.
    accepted_.push_back(fd);
  }

  // Takes the empty connection with which a search checks that the window
  // accepts.
  void TakeProbe() {
    int fd = Accept();
    char byte;
    // A probe writes nothing and closes, so the read sees end of file and returns 0.
    EXPECT_EQ(read(fd, &byte, 1), 0);
  }

  int Accept() {
    int fd = accept(fd_, nullptr, nullptr);
    if (fd >= 0) accepted_.push_back(fd);
    return fd;
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::vector<int> accepted_;
};

std::string ReadExactly(int fd, size_t n) {
  std::string out(n, '\0');
  size_t done = 0;
  while (done < n) {
    ssize_t got = read(fd, out.data() + done, n - done);
    // Stops at end of file or on an error, so a short result tells the caller the peer stopped
    // early.
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  out.resize(done);
  return out;
}

uint64_t InodeOf(const std::string& path) {
  struct stat st;
  // Gives 0 for a missing path, the same id the tests use for no window.
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(WindowBusTest, SendWritesTheHeadByteForByteAndReadsTheSignedResult) {
  TempSite site;
  RawListener listener(kDummyPoliceFile);
  WindowHandle window = FindBusWindow(std::nullopt, "DummyPolice");
  ASSERT_TRUE(window.valid());
  EXPECT_EQ(window.id(), InodeOf(listener.path()));
  listener.TakeProbe();

  const std::string data("ab\0c", 4);
  // The send blocks until it gets a result, so it runs on another thread while this thread plays
  // the window.
  auto sent = std::async(std::launch::async, [&] {
    return SendWindowMessage(window, {kWmCopyData, window.id(), 0x1122334455667788ull, 1234, data});
  });
  int fd = listener.Accept();
  ASSERT_GE(fd, 0);
  // The head is 4 bytes of message, 4 of wait flag, 8 of wparam, 8 of lparam, 8 of data kind and 4
  // of data length, 36 in all, followed by the 4 data bytes.
  const std::string got = ReadExactly(fd, 36 + 4);
  const uint64_t id = window.id();
  std::string expected;
  expected += std::string("\x4a\0\0\0", 4);  // message
  expected += std::string("\1\0\0\0", 4);    // waits for a result
  // The window id, written least significant byte first.
  for (int i = 0; i < 8; ++i) expected += static_cast<char>(id >> (8 * i));
  expected += std::string("\x88\x77\x66\x55\x44\x33\x22\x11", 8);
  expected += std::string("\xd2\x04\0\0\0\0\0\0", 8);  // 1234
  expected += std::string("\4\0\0\0", 4);
  expected += data;
  EXPECT_EQ(got, expected);
  // -2 as a little-endian 64-bit value.
  ASSERT_EQ(write(fd, "\xfe\xff\xff\xff\xff\xff\xff\xff", 8), 8);
  EXPECT_EQ(sent.get(), -2);
}

TEST(WindowBusTest, SendToAWindowThatHangsUpWithoutAnsweringGivesZero) {
  TempSite site;
  RawListener listener(kDummyPoliceFile);
  WindowHandle window = FindBusWindow(std::nullopt, "DummyPolice");
  listener.TakeProbe();
  auto sent = std::async(std::launch::async, [&] {
    return SendWindowMessage(window, {0x400, 1, 2, 0, {}});
  });
  int fd = listener.Accept();
  EXPECT_EQ(ReadExactly(fd, 36).size(), 36u);
  // Three bytes of an 8-byte result followed by a hang-up give 0, not a partial value.
  ASSERT_EQ(write(fd, "\7\0\0", 3), 3);  // a short answer, then gone
  shutdown(fd, SHUT_RDWR);
  EXPECT_EQ(sent.get(), 0);
}

TEST(WindowBusTest, SendWithTimeOutGivesUpOnAWindowThatNeverAnswers) {
  TempSite site;
  // One window reads the message but never answers; the other's queue is
  // full, so even the connection waits.
  RawListener reads_only(kDummyPoliceFile);
  // With a backlog of 0 and one connection already queued, a further connection attempt waits, so
  // the timeout must also cover the connect.
  RawListener full_queue(".41.sock", 0);
  full_queue.ConnectOnce();
  for (const char* title : {"DummyPolice", "A"}) {
    SCOPED_TRACE(title);
    WindowHandle window = FindBusWindow(std::nullopt, title);
    ASSERT_TRUE(window.valid());
    auto reader = std::async(std::launch::async, [&] {
      // Only the window that reads needs a thread; the full-queue window is left alone.
      if (std::string(title) != "DummyPolice") return;
      reads_only.TakeProbe();
      int fd = reads_only.Accept();
      ReadExactly(fd, 36 + 5);
    });
    const auto start = std::chrono::steady_clock::now();
    int64_t result = 99;
    // The timeout is 300 ms. The elapsed-time bounds allow scheduling slack, and result must keep
    // its 99 when the send fails.
    EXPECT_FALSE(SendWindowMessageTimeout(window, {kWmCopyData, 0, 0, 1, "hello"}, 300, &result));
    const int64_t elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 250);
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(result, 99);
    // Waits for the reader thread, which ends once it has read the 41 bytes or the connection
    // closes.
    reader.get();
  }
}

TEST(WindowBusTest, SendWithTimeOutReturnsAnAnswerThatComesInTime) {
  TempSite site;
  FakeWindow fake("", "DummyPolice", 77);
  ASSERT_TRUE(fake.ok());
  // The window answers 77 after the set delay: 100 ms fits in the 2000 ms timeout, and 1500 ms
  // does not fit in 300 ms.
  fake.set_answer_delay_ms(100);
  int64_t result = 0;
  EXPECT_TRUE(SendWindowMessageTimeout(fake.handle(), {kWmCopyData, 0, 0, 0, "x"}, 2000, &result));
  EXPECT_EQ(result, 77);
  fake.set_answer_delay_ms(1500);
  EXPECT_FALSE(SendWindowMessageTimeout(fake.handle(), {kWmCopyData, 0, 0, 0, "y"}, 300, &result));
}

TEST(WindowBusTest, PostHandsTheMessageOverWithoutWaiting) {
  TempSite site;
  RawListener listener(".41.sock");
  WindowHandle window = FindBusWindow(std::nullopt, "A");
  listener.TakeProbe();
  // Nobody has accepted yet, and nobody will answer: the post returns anyway.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(PostWindowMessage(window, {0x0111, 5, 6, 0, {}}));
  EXPECT_LT(ElapsedMs(start), 500);
  int fd = listener.Accept();
  const std::string head = ReadExactly(fd, 36);
  ASSERT_EQ(head.size(), 36u);
  // A zero wait flag follows the message. wparam starts at offset 8, lparam at 16 and the data
  // length at 32.
  EXPECT_EQ(head.substr(0, 8), std::string("\x11\x01\0\0\0\0\0\0", 8));  // WM_COMMAND, no wait
  EXPECT_EQ(head[8], 5);
  EXPECT_EQ(head[16], 6);
  EXPECT_EQ(head.substr(32, 4), std::string(4, '\0'));
}

TEST(WindowBusTest, AFileThatNobodyAcceptsOnIsNoWindow) {
  TempSite site;
  RawListener listener(kDummyPoliceFile);
  WindowHandle window = FindBusWindow(std::nullopt, "DummyPolice");
  ASSERT_TRUE(window.valid());
  listener.Die();
  ASSERT_TRUE(std::filesystem::exists(listener.path()));
  // With nothing accepting, the probe fails, so the search finds no window. The earlier handle's
  // send gives 0 and its post fails.
  EXPECT_FALSE(FindBusWindow(std::nullopt, "DummyPolice").valid());
  EXPECT_EQ(SendWindowMessage(window, {kWmCopyData, 0, 0, 0, "x"}), 0);
  EXPECT_FALSE(PostWindowMessage(window, {kWmCopyData, 0, 0, 0, "x"}));
  // Nor is a plain file of a window's name.
  std::filesystem::create_directories(WindowsDir());
  { std::ofstream(WindowsDir() + "/.42.sock") << "x"; }
  // A plain file under the name that a search for title B would use.
  EXPECT_FALSE(FindBusWindow(std::nullopt, "B").valid());
  // A window of that name created later replaces the dead file.
  FakeWindow fake("", "DummyPolice");
  ASSERT_TRUE(fake.ok());
  // The new window takes over the path of the dead socket file.
  EXPECT_EQ(FindBusWindow(std::nullopt, "DummyPolice").id(), fake.handle().id());
}

TEST(WindowBusTest, FindsByTitleByClassOrBoth) {
  TempSite site;
  FakeWindow a_one("ClassA", "One");
  FakeWindow b_one("ClassB", "One");
  FakeWindow a_two("ClassA", "Two");
  FakeWindow empty_class("", "Two");
  RawListener raw("434c.4d.sock");  // class "CL", title "M"
  // "\xca\xb5\xc3\xfb" is GBK for 实名.
  FakeWindow gbk("\xca\xb5\xc3\xfb", "\xca\xb5\xc3\xfb");
  ASSERT_TRUE(a_one.ok() && b_one.ok() && a_two.ok() && empty_class.ok() && gbk.ok());
  EXPECT_TRUE(std::filesystem::exists(WindowsDir() + "/cab5c3fb.cab5c3fb.sock"));

  struct Case {
    std::optional<std::string_view> class_name;
    std::optional<std::string_view> title;
    uint64_t expected;  // 0: none
  };
  const Case cases[] = {
      {"ClassA", "One", a_one.handle().id()},
      {"ClassB", std::nullopt, b_one.handle().id()},
      {std::nullopt, "One", a_one.handle().id()},  // the first name in order: ClassA sorts first
      {"ClassA", "Two", a_two.handle().id()},
      {"", "Two", empty_class.handle().id()},
      {"", std::nullopt, empty_class.handle().id()},
      {"CL", std::nullopt, InodeOf(raw.path())},
      {std::nullopt, "M", InodeOf(raw.path())},
      {std::nullopt, "\xca\xb5\xc3\xfb", gbk.handle().id()},
      {"ClassB", "Two", 0},
      {"ClassC", std::nullopt, 0},
      {std::nullopt, "Three", 0},
      {std::nullopt, "one", 0},  // titles match exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.class_name.value_or("*")) + "/" +
                 std::string(c.title.value_or("*")));
    EXPECT_EQ(FindBusWindow(c.class_name, c.title).id(), c.expected);
  }
  // With neither class nor title given, any window matches.
  EXPECT_TRUE(FindBusWindow(std::nullopt, std::nullopt).valid());
}

TEST(WindowBusTest, WindowsWorkUnderPathsLongerThanASocketAddress) {
  TempSite site;
  // A directory name of 120 characters, and a 90-character title whose hex is 180 characters, make
  // the socket path far longer than sun_path can hold.
  const std::string deep = site.dir() + "/" + std::string(120, 'd') + "/root";
  setenv("OSTREL_ROOT", deep.c_str(), 1);
  const std::string long_title(90, 'T');
  FakeWindow fake("", long_title, 5);
  ASSERT_TRUE(fake.ok());
  WindowHandle window = FindBusWindow(std::nullopt, long_title);
  ASSERT_TRUE(window.valid());
  EXPECT_GT((WindowsDirectory() + "/" + window.file_name()).size(), 200u);
  EXPECT_EQ(SendWindowMessage(window, {kWmCopyData, 0, 0, 0, "long"}), 5);
  EXPECT_TRUE(PostWindowMessage(window, {0x10, 0, 0, 0, {}}));
  // Waits until both messages have arrived or 2000 ms have passed.
  ASSERT_EQ(fake.WaitForMessages(2, 2000), 2u);
  EXPECT_EQ(fake.messages()[0].data, "long");
}

TEST(WindowBusTest, AHandleDoesNotReachALaterWindowOfTheSameName) {
  TempSite site;
  auto first = std::make_unique<FakeWindow>("", "DummyPolice");
  WindowHandle old_handle = FindBusWindow(std::nullopt, "DummyPolice");
  ASSERT_EQ(old_handle.id(), first->handle().id());
  first.reset();
  // Destroying the window removes its socket file.
  EXPECT_FALSE(std::filesystem::exists(WindowsDir() + "/" + kDummyPoliceFile));
  FakeWindow second("", "DummyPolice", 1);
  ASSERT_TRUE(second.ok());
  // The old handle carries the first file's inode; the send to it gives 0 and the second window
  // records nothing, even though the path is the same.
  EXPECT_EQ(SendWindowMessage(old_handle, {kWmCopyData, 0, 0, 0, "x"}), 0);
  EXPECT_TRUE(second.messages().empty());
  EXPECT_EQ(SendWindowMessage(second.handle(), {kWmCopyData, 0, 0, 0, "x"}), 1);
}

TEST(WindowBusTest, AWindowServesMessagesInOrderAndSkipsProbesAndBrokenOnes) {
  TempSite site;
  FakeWindow fake("", "DummyPolice", 3);
  ASSERT_TRUE(fake.ok());
  ASSERT_TRUE(FindBusWindow(std::nullopt, "DummyPolice").valid());  // a probe connection

  // Broken senders written by hand: half a head, and a head announcing more
  // data than any message may carry.
  auto raw_send = [&](const std::string& bytes) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = WindowsDir() + "/" + kDummyPoliceFile;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
  // 20 bytes is less than a 36-byte head.
  raw_send(std::string(20, '\1'));
  std::string huge_head(36, '\0');
  huge_head[0] = 0x4a;
  // The data length at offset 32 is set to 0xFFFFFFFF.
  std::memset(huge_head.data() + 32, 0xff, 4);
  raw_send(huge_head);

  const std::string block(1024, 'z');
  // The answer 3 after the probe and both broken senders shows the window carried on serving.
  EXPECT_EQ(SendWindowMessage(fake.handle(), {kWmCopyData, fake.handle().id(), 0, 1234, block}), 3);
  EXPECT_TRUE(PostWindowMessage(fake.handle(), {0x0401, 9, 0, 0, {}}));
  ASSERT_EQ(fake.WaitForMessages(2, 2000), 2u);
  const auto messages = fake.messages();
  // Exactly two messages: the probe and the broken heads were not recorded.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, kWmCopyData);
  EXPECT_TRUE(messages[0].wants_result);
  EXPECT_EQ(messages[0].wparam, fake.handle().id());
  EXPECT_EQ(messages[0].data_kind, 1234u);
  EXPECT_EQ(messages[0].data, block);
  EXPECT_EQ(messages[1].message, 0x0401u);
  EXPECT_FALSE(messages[1].wants_result);
  EXPECT_EQ(messages[1].wparam, 9u);
}

}  // namespace
}  // namespace ostrel::platform
