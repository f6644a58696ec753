// Replies of the city centre: any bytes sent by a real loopback server to a
// connected centre client, read as one or two replies of the kinds the
// client expects.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "centre/centre_client.h"

namespace {

int listener = -1;
int listen_port = 0;

void Listen() {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    std::abort();
  }
  listen_port = ntohs(address.sin_port);
}

// Sends what the socket takes at once, then closes: a reply larger than the
// loopback buffers arrives cut short, as from a centre that went away.
void ServeAndClose(int fd, const uint8_t* data, size_t size) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (size > 0) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) break;
    data += n;
    size -= static_cast<size_t>(n);
  }
  close(fd);
}

void ReadReply(ostrel::CCenterClient& client, unsigned int kind, uint8_t out_size) {
  switch (kind % 5) {
    case 0:
      client.RcvCheckVer();
      break;
    case 1:
      client.RcvHandShake();
      break;
    case 2: {
      const size_t size = out_size + 1u;
      std::vector<char> out(size + 1, 'Z');
      if (client.RcvUpResult(out.data(), size) == 1 &&
          (out[size] != 'Z' || std::memchr(out.data(), 0, size) == nullptr)) {
        std::abort();
      }
      break;
    }
    case 3:
      client.RcvUpFinish();
      break;
    case 4:
      client.RcvSendMachineInfo();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The client reports failed replies on standard output; keep the log clean.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  Listen();
  return 0;
}

// Byte 0: the kinds of the first and second reply (low and high nibble);
// byte 1: the size of the text buffer of an upload result; the rest is what
// the server sends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ostrel::CCenterClient client;
  if (client.Connect("127.0.0.1", listen_port) != 1) std::abort();
  const int server = accept(listener, nullptr, nullptr);
  if (server < 0) std::abort();
  ServeAndClose(server, data + 2, size - 2);
  ReadReply(client, data[0] & 0x0F, data[1]);
  ReadReply(client, data[0] >> 4, data[1]);
  client.Close();
  return 0;
}
