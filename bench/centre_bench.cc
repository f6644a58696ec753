// Round trips to a centre on loopback that answers at once: the cost of one
// check exchange on an open connection, and of a whole QelVerifyBarID call
// (connect, exchange, close).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "centre/centre_client.h"
#include "loopback_server.h"
#include "ostrel/ostrel.h"
#include "platform/socket.h"

namespace ostrel {
namespace {

using platform::SocketHandle;

// Answers every packet with "OK" until its connection ends; one connection
// after another until stopped.
void ServeOk(SocketHandle s) {
  platform::SetNoDelay(s);
  const PACKET_HEAD reply_head = MakePacketHead(kCmdCheckVer, 2);
  std::string reply(reinterpret_cast<const char*>(&reply_head), sizeof reply_head);
  reply += "OK";
  char head[8];
  std::string body;
  while (platform::ReceiveAll(s, head, sizeof head)) {
    body.resize(PacketBodyLength(*reinterpret_cast<const PACKET_HEAD*>(head)));
    if (!platform::ReceiveAll(s, body.data(), body.size())) return;
    platform::SendSome(s, reply.data(), reply.size());
  }
}

class OkCentre : public LoopbackServer {
 public:
  OkCentre() : LoopbackServer(64, ServeOk) {}
};
void BM_CheckExchange(benchmark::State& state) {
  OkCentre centre;
  CCenterClient client;
  if (!client.Connect("127.0.0.1", centre.port())) {
    state.SkipWithError("connect failed");
    return;
  }
  for (auto _ : state) {
    if (!client.RqCheckVer("4401060001 check") || client.RcvCheckVer() != 2) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  client.Close();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckExchange)->UseRealTime();

void BM_QelVerifyBarID(benchmark::State& state) {
  OkCentre centre;
  const int port = centre.port();
  for (auto _ : state) {
    if (QelVerifyBarID("127.0.0.1", port, "4401060001 check") != 2) {
      state.SkipWithError("check failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QelVerifyBarID)->UseRealTime();

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
