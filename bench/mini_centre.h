// The least centre that serves an upload, on loopback, for the benchmarks:
// an empty answer to the handshake, the confirmation to every line, the
// acknowledgement to the end marker.
#ifndef OSTREL_BENCH_MINI_CENTRE_H_
#define OSTREL_BENCH_MINI_CENTRE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/socket.h"

namespace ostrel::bench {

bool ReadExactly(int fd, void* buffer, size_t n);
bool WriteAll(int fd, const void* data, size_t n);
// A packet: its head, then `body`.
std::string Frame(uint8_t command, std::string_view body);

class MiniCentre {
 public:
  MiniCentre();
  ~MiniCentre();
  MiniCentre(const MiniCentre&) = delete;
  MiniCentre& operator=(const MiniCentre&) = delete;
  uint16_t port() const { return port_; }

 private:
  static void Serve(int fd);

  platform::SocketHandle listener_;
  uint16_t port_;
  std::thread thread_;
};

}  // namespace ostrel::bench

#endif  // OSTREL_BENCH_MINI_CENTRE_H_
