// A server on 127.0.0.1 for the benchmarks: accepts one connection after
// another and hands each to `serve`, which answers as fast as it can.
#ifndef OSTREL_BENCH_LOOPBACK_SERVER_H_
#define OSTREL_BENCH_LOOPBACK_SERVER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "platform/socket.h"

namespace ostrel {

class LoopbackServer {
 public:
  using Serve = std::function<void(platform::SocketHandle)>;

  LoopbackServer(int backlog, Serve serve)
      : listener_(platform::ListenTcp(platform::kLoopbackAddress, 0, backlog)),
        serve_(std::move(serve)) {
    thread_ = std::thread([this] {
      for (;;) {
        platform::SocketHandle s = platform::AcceptConnection(listener_);
        if (s == platform::kInvalidSocket || stop_) {
          platform::CloseSocket(s);
          return;
        }
        serve_(s);
        platform::CloseSocket(s);
      }
    });
  }
  ~LoopbackServer() {
    stop_ = true;
    // A connection of our own wakes the accept.
    platform::SocketHandle wake = platform::OpenTcpSocket();
    platform::ConnectSocket(wake, platform::kLoopbackAddress, port(), 1000);
    thread_.join();
    platform::CloseSocket(wake);
    platform::CloseSocket(listener_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return platform::LocalPort(listener_); }

 private:
  platform::SocketHandle listener_;
  Serve serve_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace ostrel

#endif  // OSTREL_BENCH_LOOPBACK_SERVER_H_
