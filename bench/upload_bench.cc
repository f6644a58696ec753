// Records uploaded per second from a daily log to a centre on loopback,
// beside the floor of the same exchange without the library: one client, one
// connection, the same request and reply bytes.
//
//   BM_RawFloor          plain sockets: the handshake, every line and its
//                        confirmation, the end marker and its acknowledgement
//   BM_QelUp             QelUp over a daily log of the same records
//   BM_QelUpWithBarcode  the same with the barcode database switched on
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/mini_centre.h"
#include "centre/ipport_config.h"
#include "centre/packet.h"
#include "ostrel/id_log.h"
#include "ostrel/ostrel.h"
#include "platform/socket.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"
#include "upload/upload_line.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

constexpr int kRecords = 2000;
constexpr char kBarId[] = "3201020001";

using bench::Frame;
using bench::MiniCentre;
using bench::ReadExactly;
using bench::WriteAll;

ID_LOG_RECORD MakeRecord(int n) {
  ID_LOG_RECORD r{};
  r.client_ip = 0x0100a8c0u + static_cast<uint32_t>(n % 200 << 24);
  std::snprintf(r.machine_name, sizeof r.machine_name, "PC%03d", n % 1000);
  std::snprintf(r.user_name, sizeof r.user_name, "User %d", n);
  std::snprintf(r.cert_number, sizeof r.cert_number, "11010119900101%04d", n % 10000);
  r.cert_type = 11;
  std::snprintf(r.card_number, sizeof r.card_number, "%010d", n % 100);
  r.card_kind = 1;
  std::strcpy(r.reg_text1, "Internet cafe of the city");
  std::strcpy(r.reg_text2, "Internet cafe of the city");
  std::strcpy(r.reg_text5, "Internet cafe of the city");
  r.event_kind = n % 2;
  std::strcpy(r.event_time, "2026-01-02 03:04:05");
  r.billing_code = 3;
  return r;
}

// A fresh site whose today's plain daily log holds kRecords unread records.
struct Site {
  explicit Site(bool barcode) {
    CIpPortConfig().SetBarId(kBarId);
    VersionConfig config;
    config.mutable_record()->barcode_enrichment = barcode ? 1 : 0;
    if (barcode) WriteBarcodeDatabase();
    char name[4096];
    CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, kPlainDailyLog, nullptr, 0);
    CQelKavenorIDLog store;
    for (int n = 0; n < kRecords; ++n) {
      const ID_LOG_RECORD r = MakeRecord(n);
      store.WriteNewLogEx(name, &r, sizeof r);
    }
  }

  // A row in BarcodeInfo for every second of the 100 card numbers used.
  void WriteBarcodeDatabase() {
    testing::WriteManyBarcodesDatabase(site.host_dir() + "/qelinfo.mdb", 100, 2);
  }

  testing::TempSite site;
};

void BM_RawFloor(benchmark::State& state) {
  MiniCentre centre;
  std::vector<std::string> requests;
  for (int n = 0; n < kRecords; ++n) {
    char line[kUploadLineSize];
    const size_t length = BuildUploadLine(MakeRecord(n), nullptr, 0, line);
    requests.push_back(Frame(kCmdUpLog, std::string_view(line, length)));
  }
  const std::string handshake = Frame(kCmdHandShake, kBarId);
  const std::string end(reinterpret_cast<const char*>(kUpEndMarker), sizeof kUpEndMarker);
  char reply[5008];
  for (auto _ : state) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(centre.port());
    addr.sin_addr.s_addr = platform::kLoopbackAddress;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      state.SkipWithError("connect failed");
      break;
    }
    bool ok = WriteAll(fd, handshake.data(), handshake.size()) && ReadExactly(fd, reply, 8);
    for (const std::string& request : requests) {
      ok = ok && WriteAll(fd, request.data(), request.size()) && ReadExactly(fd, reply, 8) &&
           ReadExactly(fd, reply + 8, PacketBodyLength(*reinterpret_cast<PACKET_HEAD*>(reply)));
    }
    ok = ok && WriteAll(fd, end.data(), end.size()) && ReadExactly(fd, reply, 8);
    close(fd);
    if (!ok) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void RunQelUp(benchmark::State& state, bool barcode) {
  MiniCentre centre;
  char host[] = "127.0.0.1";
  for (auto _ : state) {
    Site site(barcode);
    const auto start = std::chrono::steady_clock::now();
    const int result = QelUp(host, centre.port());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (result != 1 || CQelKavenorIDLog().GetReadCount(0) != kRecords) {
      state.SkipWithError("the upload did not complete");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_QelUp(benchmark::State& state) { RunQelUp(state, false); }
void BM_QelUpWithBarcode(benchmark::State& state) { RunQelUp(state, true); }

BENCHMARK(BM_RawFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QelUp)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_QelUpWithBarcode)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
