/*
 * Runs CTcpSocket over loopback: one object listens and accepts, another connects, and bytes
 * travel both ways through Send and Recv. The overloads that take an accepted socket take it by
 * reference and reset it to kInvalid when the peer has gone. Further tests pin ConnectTo to dotted
 * addresses and 10-second receive and send time-outs. They also show how a closed peer, a missing
 * socket and a null buffer are reported: 0, -1 and -2.
 */
#include "centre/tcp_socket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ostrel {
namespace {

using Socket = CTcpSocket::Socket;

TEST(TcpSocketTest, ListensAcceptsAndCarriesBytesBothWays) {
  CTcpSocket server;
  ASSERT_EQ(server.Listen(0, "127.0.0.1"), 1);
  uint16_t port = platform::LocalPort(server.socket());

  std::string got;
  // ASSERT inside the lambda returns from the lambda only, not from the test.
  std::thread peer([&] {
    CTcpSocket client;
    ASSERT_EQ(client.ConnectTo("127.0.0.1", port), 1);
    EXPECT_EQ(client.Send("hello", 5), 5);
    char buffer[16] = {};
    int n = client.Recv(buffer, sizeof buffer);
    if (n > 0) got.assign(buffer, static_cast<size_t>(n));
  });
  Socket accepted = server.Accept();
  ASSERT_NE(accepted, CTcpSocket::kInvalid);
  char buffer[5];
  int received = 0;
  // TCP may deliver the five bytes in more than one piece, so Recv is repeated until all have
  // arrived.
  while (received < 5) {
    int n = server.Recv(accepted, buffer + received, 5 - received);
    ASSERT_GT(n, 0);
    received += n;
  }
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(server.Send(accepted, "world", 5), 5);
  // got is written by the thread, so it is read only after the join.
  peer.join();
  EXPECT_EQ(got, "world");

  // The peer has gone: the receive reports it and gives the socket up.
  char byte;
  EXPECT_EQ(server.Recv(accepted, &byte, 1), 0);
  EXPECT_EQ(accepted, CTcpSocket::kInvalid);
  EXPECT_EQ(server.Recv(accepted, &byte, 1), -1);
  EXPECT_EQ(server.Send(accepted, "x", 1), -1);
}

TEST(TcpSocketTest, ConnectToTakesDottedAddressesOnly) {
  CTcpSocket server;
  ASSERT_EQ(server.Listen(0, "127.0.0.1"), 1);
  uint16_t port = platform::LocalPort(server.socket());
  CTcpSocket client;
  // A host name is refused, and no socket is left behind.
  EXPECT_EQ(client.ConnectTo("localhost", port), 0);
  EXPECT_EQ(client.socket(), CTcpSocket::kInvalid);
  EXPECT_EQ(client.ConnectTo(nullptr, port), 0);
  EXPECT_EQ(client.ConnectTo("127.0.0.1", port), 1);
  int receive_ms = 0, send_ms = 0;
  ASSERT_TRUE(platform::GetSocketTimeouts(client.socket(), &receive_ms, &send_ms));
  EXPECT_EQ(receive_ms, CTcpSocket::kTimeoutMs);
  EXPECT_EQ(send_ms, CTcpSocket::kTimeoutMs);
  // Pins the constant itself, so the checks above test the real 10-second value.
  EXPECT_EQ(CTcpSocket::kTimeoutMs, 10000);
}

TEST(TcpSocketTest, NullBuffersAndMissingSocketsAreRefused) {
  CTcpSocket server;
  ASSERT_EQ(server.Listen(0, "127.0.0.1"), 1);
  CTcpSocket client;
  ASSERT_EQ(client.ConnectTo("127.0.0.1", platform::LocalPort(server.socket())), 1);
  char byte;
  // A null receive buffer is refused but keeps the socket; the null send below closes it.
  EXPECT_EQ(client.Recv(nullptr, 1), -2);
  EXPECT_NE(client.socket(), CTcpSocket::kInvalid);
  EXPECT_EQ(client.Send(nullptr, 1), -2);
  EXPECT_EQ(client.socket(), CTcpSocket::kInvalid);  // closed by the refused send
  EXPECT_EQ(client.Send("x", 1), -1);
  EXPECT_EQ(client.Recv(&byte, 1), -1);

  CTcpSocket idle;
  EXPECT_EQ(idle.Accept(), CTcpSocket::kInvalid);
  // Close with no socket open still returns 1.
  EXPECT_EQ(idle.Close(), 1);
  EXPECT_EQ(idle.Listen(0, "not an address"), 0);
}

}  // namespace
}  // namespace ostrel
