/*
 * Runs two link checks against a host. VerifyBarId connects a centre client, sends the check text
 * and reads the verdict. Each failed step prints its own centre message, returns 0 and closes the
 * client on every path after a successful connect. CheckPort resolves the host, opens a TCP socket
 * and tries to connect within a time limit. It sends nothing, closes the socket at once and writes
 * the outcome text into the caller's buffer.
 */
#include "centre/link_checks.h"

#include <algorithm>
#include <cstring>

#include "centre/centre_client.h"
#include "platform/socket.h"
#include "text/centre_texts.h"

namespace ostrel {
namespace {

// Bounds only CheckPort's connect; VerifyBarId relies on the timeouts handed to the centre client.
constexpr int kPortCheckTimeoutMs = 2000;

// Writes at most `size` bytes of the text; the terminator only when it fits.
void PutMessage(const char* message, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  // For example, a 12-character text with size 5 copies 5 bytes and no terminator, while size 20
  // copies 12 and writes the terminator at out[12].
  size_t n = std::min(std::strlen(message), static_cast<size_t>(size));
  std::memcpy(out, message, n);
  if (n < static_cast<size_t>(size)) out[n] = '\0';
}

}  // namespace

int VerifyBarId(const char* host, int port, const char* check_text, const CentreTimeouts& timeouts,
                uint8_t packet_version) {
  CCenterClient client(timeouts, packet_version);
  if (!client.Connect(host, port)) {
    PrintCentreMessage(text::kVerifyConnectFailed);
    return 0;
  }
  if (!client.RqCheckVer(check_text)) {
    client.Close();
    PrintCentreMessage(text::kVerifyRqCheckVerFailed);
    return 0;
  }
  // Results 1 and 2 are returned without a message; only 0 prints one.
  int result = client.RcvCheckVer();
  client.Close();
  if (result == 0) PrintCentreMessage(text::kVerifyRcvCheckVerFailed);
  return result;
}

int CheckPort(const char* host, int port, char* message, int message_size) {
  uint32_t address = 0;
  if (!platform::ResolveIpv4(host, &address)) {
    // A failed name lookup made no socket call, so the error is set here for callers that read the
    // last socket error.
    platform::SetLastSocketError(platform::kSocketErrorInvalidArgument);
    PutMessage(text::kPortCheckNoAddress, message, message_size);
    return 0;
  }
  platform::SocketHandle socket = platform::OpenTcpSocket();
  if (socket == platform::kInvalidSocket) {
    PutMessage(text::kPortCheckNoSocket, message, message_size);
    return 0;
  }
  // The range test runs before the uint16_t cast; an out-of-range port skips the connect and
  // reports no connection, but the socket is still closed below.
  bool connected =
      port >= 0 && port <= 0xFFFF &&
      platform::ConnectSocket(socket, address, static_cast<uint16_t>(port), kPortCheckTimeoutMs);
  platform::CloseSocket(socket);
  PutMessage(connected ? text::kPortCheckConnected : text::kPortCheckNoConnection, message,
             message_size);
  return connected ? 1 : 0;
}

}  // namespace ostrel
