#include "centre/centre_client.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/library_state.h"
#include "centre/ipport_config.h"
#include "platform/env.h"
#include "test_server.h"
#include "testing/centre_sim.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::Head;
using testing::TestConnection;
using testing::TestServer;
using Clock = std::chrono::steady_clock;

// Short enough to keep the tests quick, long enough for loopback on a busy
// machine.
constexpr CentreTimeouts kShortTimeouts{2000, 300};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Everything the client sends on one connection, until it closes.
std::string ReadAll(TestConnection& c) {
  std::string all, chunk;
  while (c.ReadExactly(1, &chunk)) all += chunk;
  return all;
}

class CentreClientTest : public ::testing::Test {
 protected:
  ostrel::testing::TempSite site_;
};

TEST_F(CentreClientTest, RequestsGoOutAsFramedPackets) {
  CIpPortConfig().SetBarId("1234567890");
  const std::string report(76, '\x07');
  struct Case {
    const char* name;
    std::function<int(CCenterClient&)> send;
    std::string wire;
  } cases[] = {
      {"check", [](CCenterClient& c) { return c.RqCheckVer("BAR-1234"); }, Head(2, 8) + "BAR-1234"},
      {"handshake", [](CCenterClient& c) { return c.RqHandShake(); }, Head(4, 10) + "1234567890"},
      {"handshake close", [](CCenterClient& c) { return c.RqHandShakeEnd(); },
       std::string("\x00\x58\x04\x00\x00\x00\x00\x00", 8)},
      {"record line", [](CCenterClient& c) { return c.RqUpLog("16777343/PC01/"); },
       Head(5, 14) + "16777343/PC01/"},
      {"end of upload", [](CCenterClient& c) { return c.RqUpEnd(); },
       std::string("\x58\x58\x05\x58\x00\x00\x00\x00", 8)},
      {"machine report", [&](CCenterClient& c) { return c.RqSendMachineInfo(report.data(), 76); },
       Head(6, 76) + report},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string received;
    {
      TestServer server([&](TestConnection& c) { received = ReadAll(c); });
      CCenterClient client;
      ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
      EXPECT_EQ(k.send(client), 1);
      client.Close();
    }
    EXPECT_EQ(received, k.wire);
  }
}

TEST_F(CentreClientTest, EmptyBodiesAreNotSent) {
  std::string received;
  ::testing::internal::CaptureStdout();
  {
    TestServer server([&](TestConnection& c) { received = ReadAll(c); });
    CCenterClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
    EXPECT_EQ(client.RqCheckVer(""), 0);  // the head goes out, then the send of 0 fails
    EXPECT_EQ(client.RqHandShake(), 0);   // no bar ID configured: nothing goes out
    EXPECT_EQ(client.RqSendMachineInfo("", 0), 0);
    EXPECT_EQ(client.SendData("x", 0), 0);
    client.Close();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ERROR: RqSendMachineInfo send buffer failure!");
  EXPECT_EQ(received, Head(2, 0) + Head(6, 0));
}

enum class Op { kCheck, kHandShake, kUpFinish, kMachineInfo, kUpResult };

int Receive(CCenterClient& client, Op op) {
  char text[64] = {};
  switch (op) {
    case Op::kCheck:
      return client.RcvCheckVer();
    case Op::kHandShake:
      return client.RcvHandShake();
    case Op::kUpFinish:
      return client.RcvUpFinish();
    case Op::kMachineInfo:
      return client.RcvSendMachineInfo();
    case Op::kUpResult:
      return client.RcvUpResult(text, sizeof text);
  }
  return -1;
}

// Sends one request, lets the server answer `reply` (then close), and
// returns what the receive operation made of it.
int Exchange(const std::string& reply, Op op) {
  TestServer server([&](TestConnection& c) {
    std::string request;
    if (c.ReadPacket(&request)) c.Write(reply);
  });
  CCenterClient client;
  EXPECT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  EXPECT_EQ(client.RqCheckVer("check"), 1);
  return Receive(client, op);
}

TEST_F(CentreClientTest, EachReplyIsJudgedAsItsOperationRequires) {
  const std::string ok5000 = "Error" + std::string(4995, 'e');
  struct Case {
    const char* name;
    Op op;
    std::string reply;
    int expected;
  } cases[] = {
      {"OK", Op::kCheck, Head(2, 2) + "OK", 2},
      {"OK and more", Op::kCheck, Head(2, 12) + "OK, and more", 2},
      {"Error and more", Op::kCheck, Head(2, 14) + "Error: unknown", 1},
      {"lower-case ok", Op::kCheck, Head(2, 2) + "ok", 0},
      {"Err cut short", Op::kCheck, Head(2, 3) + "Err", 0},
      {"other text", Op::kCheck, Head(2, 5) + "Hello", 0},
      {"empty", Op::kCheck, Head(2, 0), 0},
      {"magic and version unchecked", Op::kCheck, std::string("\0\0\x09\0\0\0\0\x02OK", 10), 2},
      {"bytes after the reply", Op::kCheck, Head(2, 2) + "OK" + std::string(300, '\xff'), 2},
      {"largest body", Op::kCheck, Head(2, 5000) + ok5000, 1},
      {"body too long", Op::kCheck, Head(2, 5001) + "OK" + std::string(4999, 'k'), 0},
      {"length 0xFFFFFFFF, no body", Op::kCheck, Head(2, 0xFFFFFFFF), 0},
      {"body cut short", Op::kCheck, Head(2, 10) + "OK", 0},
      {"head cut short", Op::kCheck, Head(2, 2).substr(0, 5), 0},
      {"nothing", Op::kCheck, "", 0},
      {"handshake accepted", Op::kHandShake, Head(4, 0), 1},
      {"handshake, any command", Op::kHandShake, Head(9, 0), 1},
      {"handshake with a body", Op::kHandShake, Head(4, 2) + "OK", 0},
      {"final acknowledgement", Op::kUpFinish, Head(0x58, 0), 1},
      {"acknowledgement with command 5", Op::kUpFinish, Head(5, 0), 0},
      {"acknowledgement with a body", Op::kUpFinish, Head(0x58, 2) + "OK", 0},
      {"machine report, empty", Op::kMachineInfo, Head(6, 0), 1},
      {"machine report, body", Op::kMachineInfo, Head(6, 4) + "abcd", 1},
      {"machine report, 2 of 4", Op::kMachineInfo, Head(6, 4) + "ab", 0},
      {"machine report, too long", Op::kMachineInfo, Head(6, 6000) + std::string(6000, 'm'), 0},
      {"upload result", Op::kUpResult, Head(5, 18) + "OK:up successfully", 1},
      {"upload result, empty", Op::kUpResult, Head(5, 0), 0},
      {"upload result, 0xFFFFFFFF", Op::kUpResult, Head(5, 0xFFFFFFFF) + "OK", 0},
  };
  ::testing::internal::CaptureStdout();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Exchange(k.reply, k.op), k.expected);
  }
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "ERROR:RcvSendMachineInfo Failure!ERROR:RcvSendMachineInfo Failure!");
}

TEST_F(CentreClientTest, UploadResultIsCopiedTerminatedAndBounded) {
  TestServer server([](TestConnection& c) {
    std::string request;
    c.ReadPacket(&request);
    c.Write(Head(5, 18) + "OK:up successfully");
    c.ReadPacket(&request);
    c.Write(Head(5, 100) + std::string(100, 'z'));
  });
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  char text[32];
  std::memset(text, '#', sizeof text);
  ASSERT_EQ(client.RqUpLog("line/"), 1);
  ASSERT_EQ(client.RcvUpResult(text, sizeof text), 1);
  EXPECT_STREQ(text, "OK:up successfully");

  char small[24];
  std::memset(small, '#', sizeof small);
  ASSERT_EQ(client.RqUpLog("line/"), 1);
  ASSERT_EQ(client.RcvUpResult(small, 16), 1);
  EXPECT_EQ(std::string(small, 16), std::string(15, 'z') + '\0');
  EXPECT_EQ(std::string(small + 16, 8), std::string(8, '#'));
}

// Replies that arrive in one segment are read one at a time, each whole and
// in order, whatever the receive buffering takes in at once.
TEST_F(CentreClientTest, RepliesArrivingTogetherAreReadInOrder) {
  const std::string long_reply = Head(5, 300) + std::string(300, 'x');
  TestServer server([&](TestConnection& c) {
    std::string request;
    c.ReadPacket(&request);
    c.Write(Head(4, 0) + Head(5, 18) + "OK:up successfully" + Head(5, 15) + "Error:up failed" +
            long_reply + Head(0x58, 0));
    c.WaitForEnd(5000);
  });
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  ASSERT_EQ(client.RqCheckVer("check"), 1);
  EXPECT_EQ(client.RcvHandShake(), 1);
  char text[400];
  ASSERT_EQ(client.RcvUpResult(text, sizeof text), 1);
  EXPECT_STREQ(text, "OK:up successfully");
  ASSERT_EQ(client.RcvUpResult(text, sizeof text), 1);
  EXPECT_STREQ(text, "Error:up failed");
  ASSERT_EQ(client.RcvUpResult(text, sizeof text), 1);
  EXPECT_EQ(std::string(text), std::string(300, 'x'));
  EXPECT_EQ(client.RcvUpFinish(), 1);
}

// A refused oversized reply is read to its end, so that the connection stays
// at a packet boundary: the next reply on it is read as it should be.
TEST_F(CentreClientTest, OversizedReplyIsDrained) {
  TestServer server([](TestConnection& c) {
    std::string request;
    c.ReadPacket(&request);
    c.Write(Head(2, 6000) + "OK" + std::string(5998, 'k'));
    c.ReadPacket(&request);
    c.Write(Head(2, 5) + "Error");
  });
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  ASSERT_EQ(client.RqCheckVer("check"), 1);
  EXPECT_EQ(client.RcvCheckVer(), 0);
  ASSERT_EQ(client.RqCheckVer("check"), 1);
  EXPECT_EQ(client.RcvCheckVer(), 1);
}

// A body beyond what is worth draining is refused at once.
TEST_F(CentreClientTest, HugeAnnouncedBodyIsRefusedWithoutWaiting) {
  TestServer server([](TestConnection& c) {
    std::string request;
    c.ReadPacket(&request);
    c.Write(Head(2, 0xFFFFFFFF) + "OK");
    c.WaitForEnd(20000);  // the body never comes
  });
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  ASSERT_EQ(client.RqCheckVer("check"), 1);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(client.RcvCheckVer(), 0);
  EXPECT_LT(SecondsSince(start), 5);
  client.Close();
}

TEST_F(CentreClientTest, ConnectResolvesNamesAndRefusesBadTargets) {
  TestServer server([](TestConnection& c) { c.WaitForEnd(5000); });
  CCenterClient client;
  EXPECT_EQ(client.Connect("localhost", server.port()), 1);

  // A name that the resolver refuses without asking any name server.
  errno = 0;
  EXPECT_EQ(client.Connect("bad..name", server.port()), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(client.Connect(nullptr, server.port()), 0);
  EXPECT_EQ(client.Connect("127.0.0.1", 70000), 0);

  uint16_t closed_port;
  {
    platform::SocketHandle s = platform::ListenTcp(platform::kLoopbackAddress, 0, 1);
    closed_port = platform::LocalPort(s);
    platform::CloseSocket(s);
  }
  Clock::time_point start = Clock::now();
  EXPECT_EQ(client.Connect("127.0.0.1", closed_port), 0);
  EXPECT_LT(SecondsSince(start), 2);
  EXPECT_EQ(client.Close(), 1);
  EXPECT_EQ(client.Close(), 1);
}

// A request must not wait for the centre's delayed acknowledgement: 200
// exchanges would then take 8 s or more.
TEST_F(CentreClientTest, RequestsDoNotStallOnDelayedAcknowledgements) {
  constexpr int kRequests = 200;
  TestServer server([](TestConnection& c) {
    std::string request;
    for (int i = 0; i < kRequests && c.ReadPacket(&request); ++i) c.Write(Head(2, 2) + "OK");
  });
  CCenterClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_EQ(client.RqCheckVer("1234567890 check"), 1);
    ASSERT_EQ(client.RcvCheckVer(), 2);
  }
  EXPECT_LT(SecondsSince(start), 4.0);
}

// The time-outs the library runs with; how long they really take is shown
// once, by the tests labelled slow.
TEST_F(CentreClientTest, TheRealTimeoutsAreTheDefaults) {
  TestServer server([](TestConnection& c) { c.WaitForEnd(5000); });
  CCenterClient client;
  EXPECT_EQ(client.timeouts().connect_ms, 10000);
  EXPECT_EQ(client.timeouts().io_ms, 15000);
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  int receive_ms = 0, send_ms = 0;
  ASSERT_TRUE(platform::GetSocketTimeouts(client.socket(), &receive_ms, &send_ms));
  EXPECT_EQ(receive_ms, 15000);
  EXPECT_EQ(send_ms, 15000);
}

TEST_F(CentreClientTest, SilentCentreTimesOut) {
  TestServer server([](TestConnection& c) {
    std::string request;
    c.ReadPacket(&request);
    c.WaitForEnd(10000);
  });
  CCenterClient client(kShortTimeouts);
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  ASSERT_EQ(client.RqCheckVer("check"), 1);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(client.RcvCheckVer(), 0);
  double waited = SecondsSince(start);
  EXPECT_GT(waited, 0.25);
  EXPECT_LT(waited, 3);
}

// Each reply must arrive whole within one time-out: a centre that sends a
// byte at a time, each well within the time-out, must not hold the caller a
// time-out per byte.
TEST_F(CentreClientTest, AReplyHasOneDeadline) {
  TestServer server([](TestConnection& c) {
    std::string request;
    c.ReadPacket(&request);
    for (char byte : Head(2, 2) + "OK") {
      if (!c.Write(std::string(1, byte))) break;
      platform::SleepMilliseconds(kShortTimeouts.io_ms / 2);
    }
  });
  CCenterClient client(kShortTimeouts);
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  ASSERT_EQ(client.RqCheckVer("check"), 1);
  Clock::time_point start = Clock::now();
  EXPECT_EQ(client.RcvCheckVer(), 0);
  EXPECT_LT(SecondsSince(start), 2.0);
  client.Close();
}

// Stopping ends a connect, a send and a receive at once, each long before
// its real time-out, and exchanges started while stopping fail at once.
TEST_F(CentreClientTest, StoppingEndsEveryWaitAtOnce) {
  CentreSim slow_accept({"--accept-delay", "13000"});
  CentreSim silent({"--answer", "check=stall"});
  std::atomic<bool> done{false};
  TestServer deaf([&](TestConnection&) {  // reads nothing and does not wait on its socket
    for (int i = 0; i < 4000 && !done; ++i) platform::SleepMilliseconds(10);
  });
  const std::vector<char> big(64 << 20, 'b');
  struct Case {
    const char* name;
    std::function<int(CCenterClient&)> wait;
  } cases[] = {
      {"connect", [&](CCenterClient& c) { return c.Connect("127.0.0.1", slow_accept.port()); }},
      {"receive",
       [&](CCenterClient& c) {
         if (!c.Connect("127.0.0.1", silent.port()) || !c.RqCheckVer("check")) return -1;
         return c.RcvCheckVer();
       }},
      {"send",
       [&](CCenterClient& c) {
         if (!c.Connect("127.0.0.1", deaf.port())) return -1;
         return c.SendData(big.data(), static_cast<int>(big.size()));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CCenterClient client;
    auto waiting = std::async(std::launch::async, [&] { return k.wait(client); });
    ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    Clock::time_point start = Clock::now();
    RaiseLibraryStopping();
    EXPECT_EQ(waiting.get(), 0);
    EXPECT_LT(SecondsSince(start), 1.0);
    start = Clock::now();
    EXPECT_EQ(CCenterClient().Connect("127.0.0.1", silent.port()), 0);
    EXPECT_LT(SecondsSince(start), 1.0);
    ClearLibraryStopping();
  }
  done = true;
  EXPECT_EQ(CCenterClient().Connect("127.0.0.1", silent.port()), 1);
}

// A blocked send that a signal interrupts comes back short; the rest of the
// request follows, head and body in order, wherever the cut fell.
TEST_F(CentreClientTest, InterruptedSendsStillDeliverTheWholeRequest) {
  struct sigaction quiet = {};
  quiet.sa_handler = [](int) {};  // no SA_RESTART: the send returns what went
  struct sigaction saved = {};
  ASSERT_EQ(sigaction(SIGUSR1, &quiet, &saved), 0);
  // Letters in an order that never repeats within reach, so that a piece
  // sent twice or skipped shows.
  std::string line(8 << 20, '\0');
  uint32_t x = 1;
  for (char& c : line) c = static_cast<char>('a' + (x = x * 1103515245u + 12345u) % 26);
  std::string received;
  {
    TestServer server([&](TestConnection& c) {
      // Reads slowly, so that the sender blocks again and again.
      std::string piece;
      while (received.size() < line.size() + 8 &&
             c.ReadExactly(std::min<size_t>(line.size() + 8 - received.size(), 64 << 10), &piece)) {
        received += piece;
        platform::SleepMilliseconds(1);
      }
    });
    CCenterClient client;
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
    const pthread_t sender = pthread_self();
    std::atomic<bool> sending{true};
    std::thread interrupter([&] {
      while (sending) {
        pthread_kill(sender, SIGUSR1);
        platform::SleepMilliseconds(1);
      }
    });
    EXPECT_EQ(client.RqUpLog(line.c_str()), 1);
    sending = false;
    interrupter.join();
  }  // the server has read everything
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(received == Head(5, static_cast<uint32_t>(line.size())) + line);
}

// A send fails once it has been blocked for the time-out, also when part of
// the data went out before the buffers filled.
TEST_F(CentreClientTest, CentreThatDoesNotReadTimesOutTheSend) {
  std::atomic<bool> done{false};
  TestServer server([&](TestConnection&) {
    for (int i = 0; i < 4000 && !done; ++i) platform::SleepMilliseconds(10);
  });
  CCenterClient client(kShortTimeouts);
  ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 1);
  const std::vector<char> big(64 << 20, 'b');
  Clock::time_point start = Clock::now();
  EXPECT_EQ(client.SendData(big.data(), static_cast<int>(big.size())), 0);
  double waited = SecondsSince(start);
  done = true;
  EXPECT_GT(waited, 0.25);
  EXPECT_LT(waited, 3);
  client.Close();
}

}  // namespace
}  // namespace ostrel
