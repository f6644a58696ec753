/*
 * A centre on loopback that serves one connection at a time on a background thread, reading each
 * packet's head and body and answering by kind. The end marker gets the finish packet, a handshake
 * with the right magic gets an empty handshake packet, an upload line gets the confirmation, and
 * anything else gets no reply. The constructor starts listening and accepting; the destructor
 * shuts the listener down to end the accept loop before joining.
 */
#include "bench/mini_centre.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>
#include <vector>

#include "centre/packet.h"

namespace ostrel::bench {

bool ReadExactly(int fd, void* buffer, size_t n) {
  auto* p = static_cast<char*>(buffer);
  // recv may return fewer bytes than asked, so it loops; it returns false on an error or when the
  // peer closes before n bytes arrive.
  while (n > 0) {
    ssize_t got = recv(fd, p, n, 0);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t n) {
  auto* p = static_cast<const char*>(data);
  while (n > 0) {
    // MSG_NOSIGNAL makes a closed peer produce an error return here rather than SIGPIPE.
    ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

std::string Frame(uint8_t command, std::string_view body) {
  const PACKET_HEAD head = MakePacketHead(command, static_cast<uint32_t>(body.size()));
  return std::string(reinterpret_cast<const char*>(&head), sizeof head) + std::string(body);
}

MiniCentre::MiniCentre() {
  listener_ = platform::ListenTcp(platform::kLoopbackAddress, 0, 16);
  port_ = platform::LocalPort(listener_);
  thread_ = std::thread([this] {
    for (;;) {
      platform::SocketHandle s = platform::AcceptConnection(listener_);
      if (s == platform::kInvalidSocket) return;
      Serve(static_cast<int>(s));
      platform::CloseSocket(s);
    }
  });
}

MiniCentre::~MiniCentre() {
  shutdown(static_cast<int>(listener_), SHUT_RDWR);
  thread_.join();
  platform::CloseSocket(listener_);
}

void MiniCentre::Serve(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const std::string confirmed = Frame(kCmdUpLog, "OK:up successfully");
  const std::string empty = Frame(kCmdHandShake, "");
  const std::string finished = Frame(kCmdUpFinish, "");
  std::vector<char> body(1 << 16);
  for (;;) {
    PACKET_HEAD head;
    if (!ReadExactly(fd, &head, sizeof head)) return;
    const uint32_t length = PacketBodyLength(head);
    // A body longer than the 64 KiB buffer ends the connection instead of being read.
    if (length > body.size() || (length > 0 && !ReadExactly(fd, body.data(), length))) return;
    const std::string* reply = nullptr;
    // The whole head is compared byte for byte, and before the command checks, so the end marker
    // wins over any command it may carry.
    if (std::memcmp(&head, kUpEndMarker, sizeof head) == 0) {
      reply = &finished;
    } else if (head.command == kCmdHandShake && head.magic == kPacketMagic) {
      reply = &empty;
    } else if (head.command == kCmdUpLog) {
      reply = &confirmed;
    }
    if (reply != nullptr && !WriteAll(fd, reply->data(), reply->size())) return;
  }
}

}  // namespace ostrel::bench
