// Records forwarded to a hardware-audit server on loopback that answers "OK"
// at once, against a raw floor in the same run: a plain client doing the same
// connect, 200-byte send, reply and close per record, with no log behind it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "hwaudit/audit_client.h"
#include "hwaudit/audit_records.h"
#include "hwaudit/forwarder.h"
#include "loopback_server.h"
#include "ostrel/id_log.h"
#include "platform/socket.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using platform::SocketHandle;

constexpr int kRecords = 500;

// Reads one 200-byte request per connection, answers "OK" and closes.
class OkServer : public LoopbackServer {
 public:
  OkServer()
      : LoopbackServer(128, [](SocketHandle s) {
          char request[kAuditRequestSize];
          if (platform::ReceiveAll(s, request, sizeof request)) platform::SendAll(s, "OK", 2);
        }) {}
};

std::string TodaysLog(int records) {
  char name[512];
  CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0);
  CQelKavenorIDLog log;
  for (int i = 0; i < records; ++i) {
    ID_LOG_RECORD record{};
    record.event_kind = 1;
    std::snprintf(record.card_number, sizeof record.card_number, "%010d", i);
    std::strcpy(record.user_name, "user");
    std::strcpy(record.event_time, "2024-05-06 07:08:09");
    log.WriteNewLogEx(name, &record, sizeof record);
  }
  return name;
}

// Every record unsent again: the hardware-audit pointer back to the start.
void Rewind(const std::string& name) {
  std::fstream file(name, std::ios::in | std::ios::out | std::ios::binary);
  const uint32_t zero = 0;
  file.seekp(offsetof(ID_HEAD_LOG, audit_pointer));
  file.write(reinterpret_cast<const char*>(&zero), sizeof zero);
}

void BM_RawFloor(benchmark::State& state) {
  OkServer server;
  char request[kAuditRequestSize] = {36};
  char reply[100];
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      SocketHandle s = platform::OpenTcpSocket();
      if (!platform::ConnectSocket(s, platform::kLoopbackAddress, server.port(), -1) ||
          !platform::SendAll(s, request, sizeof request) ||
          platform::ReceiveSome(s, reply, sizeof reply - 1) != 2) {
        state.SkipWithError("exchange failed");
      }
      platform::CloseSocket(s);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ForwarderPass(benchmark::State& state) {
  testing::TempSite site;
  OkServer server;
  SetAuditTarget("127.0.0.1", server.port(), 1);
  const std::string name = TodaysLog(kRecords);
  StopSignal stop;
  for (auto _ : state) {
    state.PauseTiming();
    Rewind(name);
    state.ResumeTiming();
    if (RunForwarderPass(stop).accepted != kRecords) state.SkipWithError("records left");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ForwarderPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
