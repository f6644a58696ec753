/*
 * Implements the loopback test centre. The constructor listens on a port the system chooses and
 * starts Run on its own thread. Run accepts connections one at a time, counts them, hands each to
 * the handler and closes it once the handler returns. TestConnection reads exact byte counts and
 * whole packets, whose 8-byte head carries a big-endian body length at offset 4, and Head builds
 * such heads. The destructor sets stop_, joins the thread and only then closes the listener.
 */
#include "test_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/byte_order.h"

namespace ostrel::testing {

bool TestConnection::ReadExactly(size_t n, std::string* out) {
  out->assign(n, '\0');
  return platform::ReceiveAll(socket_, out->data(), n);
}

bool TestConnection::ReadPacket(std::string* packet) {
  std::string head, body;
  if (!ReadExactly(8, &head)) return false;
  // Bytes 4 to 7 of the head; for example 00 00 00 10 gives a 16-byte body.
  const uint32_t length = LoadBigEndian32(head.data() + 4);
  // A length of 0 reads no body, and the packet is the 8-byte head alone.
  if (length > 0 && !ReadExactly(length, &body)) return false;
  *packet = head + body;
  return true;
}

bool TestConnection::Write(std::string_view bytes) {
  return platform::SendAll(socket_, bytes.data(), bytes.size());
}

TestConnection::End TestConnection::WaitForEnd(int timeout_ms) {
  if (!platform::WaitReadable(socket_, timeout_ms)) return End::kTimedOut;
  char byte;
  int64_t n = platform::ReceiveSome(socket_, &byte, 1);
  if (n > 0) return End::kData;
  if (n == 0) return End::kClosed;
  // Any error other than a reset is reported as kTimedOut.
  return platform::LastSocketError() == ECONNRESET ? End::kReset : End::kTimedOut;
}

void TestConnection::Reset() {
  if (socket_ == platform::kInvalidSocket) return;
  // Lingering on with a zero time makes close send a reset instead of an orderly close.
  linger abort{1, 0};
  setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(static_cast<int>(socket_));
  socket_ = platform::kInvalidSocket;
}

TestServer::TestServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = platform::ListenTcp(platform::kLoopbackAddress, 0, 16);
  EXPECT_NE(listener_, platform::kInvalidSocket);
  port_ = platform::LocalPort(listener_);
  thread_ = std::thread(&TestServer::Run, this);
}

TestServer::~TestServer() {
  // stop_ must be set before the join, or Run keeps polling and the join never returns.
  stop_ = true;
  thread_.join();
  platform::CloseSocket(listener_);
}

// Polls, so that it notices the stop; connections made before the stop are
// still handled.
void TestServer::Run() {
  for (;;) {
    // stop_ is read once per pass. While stopping, the poll does not wait, so connections already
    // queued are still accepted, and Run returns only when none is left.
    bool stopping = stop_;
    if (!platform::WaitReadable(listener_, stopping ? 0 : 20)) {
      if (stopping) return;
      continue;
    }
    platform::SocketHandle s = platform::AcceptConnection(listener_);
    // A failed accept ends the thread, and no later connection is handled.
    if (s == platform::kInvalidSocket) return;
    ++connections_;
    TestConnection connection(s);
    handler_(connection);
    platform::CloseSocket(connection.socket());
  }
}

std::string Head(uint8_t command, uint32_t length, uint8_t version) {
  // The length bytes start as zero and are then overwritten in big-endian order.
  std::string head{'\x58', static_cast<char>(version), static_cast<char>(command), '\x58', 0, 0, 0,
                   0};
  StoreBigEndian32(head.data() + 4, length);
  return head;
}

}  // namespace ostrel::testing
