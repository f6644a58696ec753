// A centre of the test's own making on 127.0.0.1: it accepts connections one
// after the other and hands each to the test's handler, which reads what the
// client sent and writes whatever bytes the case needs.
#ifndef OSTREL_TESTS_CENTRE_TEST_SERVER_H_
#define OSTREL_TESTS_CENTRE_TEST_SERVER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/socket.h"

namespace ostrel::testing {

class TestConnection {
 public:
  explicit TestConnection(platform::SocketHandle socket) : socket_(socket) {}

  // One packet as sent: the 8-byte head and the body it announces.
  bool ReadPacket(std::string* packet);
  bool ReadExactly(size_t n, std::string* out);
  bool Write(std::string_view bytes);

  enum class End { kClosed, kReset, kTimedOut, kData };
  // Waits for the client to end the connection: an orderly close, a reset,
  // or neither within timeout_ms. kData when the client sent more instead.
  End WaitForEnd(int timeout_ms);
  // Ends the connection with a reset, as a crashing centre's system would.
  void Reset();

  platform::SocketHandle socket() const { return socket_; }

 private:
  platform::SocketHandle socket_;
};

class TestServer {
 public:
  using Handler = std::function<void(TestConnection&)>;

  explicit TestServer(Handler handler);
  ~TestServer();  // stops accepting, waits for the handler in progress
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  uint16_t port() const { return port_; }
  int connections() const { return connections_; }

 private:
  void Run();

  Handler handler_;
  platform::SocketHandle listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// The bytes of a packet head: magic, version, command, magic, big-endian length.
std::string Head(uint8_t command, uint32_t length, uint8_t version = 0x1E);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_CENTRE_TEST_SERVER_H_
