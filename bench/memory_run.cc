// The resident set of a process through 1,000,000 events and one upload of
// them: every event goes through QelWriteNewLog with the card lookup on, and
// into the plain daily log as the host appends it; then QelUp sends them all
// to a centre on loopback, with the barcode database on. The resident set is
// sampled every 50 ms; after the warm-up (the first tenth of the events) it
// must not grow by 1 MiB or more.
//
//   build/dev/bin/memory_run [events]     (default 1000000; about a minute)
//
// Prints the samples' summary per phase and exits 1 when the goal is missed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/mini_centre.h"
#include "centre/ipport_config.h"
#include "ostrel/id_log.h"
#include "ostrel/ostrel.h"
#include "platform/env.h"
#include "platform/profile.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"
#include "versioncfg/version_config.h"

namespace ostrel {
namespace {

constexpr int kCards = 1000;
constexpr int64_t kMiB = 1 << 20;

int64_t ResidentBytes() {
  long pages_total = 0, pages_resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  const int n = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(f);
  return n == 2 ? static_cast<int64_t>(pages_resident) * sysconf(_SC_PAGESIZE) : -1;
}

// Samples the resident set into the current phase until stopped.
class Sampler {
 public:
  enum Phase { kWarmUp, kEvents, kUpload, kPhases };

  Sampler() {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        Note(ResidentBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~Sampler() {
    stop_ = true;
    thread_.join();
  }

  void Enter(Phase phase) {
    Note(ResidentBytes());
    std::lock_guard<std::mutex> lock(mu_);
    phase_ = phase;
    first_[phase] = last_;
  }
  void Note(int64_t rss) {
    std::lock_guard<std::mutex> lock(mu_);
    last_ = rss;
    max_[phase_] = std::max(max_[phase_], rss);
    ++count_[phase_];
  }

  int64_t first(Phase p) {
    std::lock_guard<std::mutex> lock(mu_);
    return first_[p];
  }
  int64_t max(Phase p) {
    std::lock_guard<std::mutex> lock(mu_);
    return max_[p];
  }
  int count(Phase p) {
    std::lock_guard<std::mutex> lock(mu_);
    return count_[p];
  }

 private:
  std::mutex mu_;
  Phase phase_ = kWarmUp;
  int64_t last_ = 0;
  int64_t first_[kPhases] = {};
  int64_t max_[kPhases] = {};
  int count_[kPhases] = {};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Log-on and log-off of each card in turn, so that every event is written.
ID_LOG_RECORD Event(int n) {
  const int card = (n / 2) % kCards;
  ID_LOG_RECORD r{};
  r.client_ip = 0x0000A8C0u | static_cast<uint32_t>((card % 250 + 1) << 24) |
                static_cast<uint32_t>((card / 250 + 1) << 16);
  std::snprintf(r.machine_name, sizeof r.machine_name, "PC%03d", card % 1000);
  std::snprintf(r.card_number, sizeof r.card_number, "%010d", card);
  r.cert_type = 11;
  r.card_kind = 1;
  r.event_kind = n % 2 == 0 ? 1 : 0;
  std::strcpy(r.event_time, "2024-06-11 20:15:03");
  return r;
}

double MiB(int64_t bytes) { return static_cast<double>(bytes) / kMiB; }

int Run(int events) {
  testing::TempSite site;
  const std::string ini = platform::JoinPath(site.host_dir(), "sncfg.ini");
  platform::WriteProfileString(ini, "LOGSERVER_CONF", "COUNT", "1");
  platform::WriteProfileString(ini, "LOGSERVER_0", "ip", "127.0.0.1");
  platform::WriteProfileString(ini, "LOGSERVER_0", "port", "5000");
  testing::WriteManyCardsDatabase(site.host_dir() + "/QELCard.mdb", kCards);
  testing::WriteManyBarcodesDatabase(site.host_dir() + "/qelinfo.mdb", kCards, 2);
  CIpPortConfig().SetBarId("3201020001");
  {
    VersionConfig config;
    VersionConfigRecord* record = config.mutable_record();
    record->card_lookup_switch1 = 1;
    record->barcode_enrichment = 1;
    record->audit_interface = 0;
    record->citizen_id_entry = 0;
    record->jubao = 0;
  }
  char plain[4096];
  CQelKavenorIDLog::GetLogFileName(plain, sizeof plain, 0, kPlainDailyLog, nullptr, 0);

  Sampler sampler;
  sampler.Enter(Sampler::kWarmUp);
  const int warm_up = events / 10;
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < events; ++n) {
    if (n == warm_up) sampler.Enter(Sampler::kEvents);
    const ID_LOG_RECORD record = Event(n);
    QelWriteNewLog(&record);
    CQelKavenorIDLog().WriteNewLogEx(plain, &record, sizeof record);
  }
  const auto written = std::chrono::steady_clock::now();
  sampler.Enter(Sampler::kUpload);
  bench::MiniCentre centre;
  char host[] = "127.0.0.1";
  const int uploaded = QelUp(host, centre.port());
  const auto done = std::chrono::steady_clock::now();
  const int read = CQelKavenorIDLog().GetReadCount(0);
  sampler.Note(ResidentBytes());

  auto seconds = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
  const int64_t base = sampler.first(Sampler::kEvents);
  const int64_t peak = std::max(sampler.max(Sampler::kEvents), sampler.max(Sampler::kUpload));
  std::printf("events %d (%.1f s), upload %s: %d records read (%.1f s)\n", events,
              seconds(start, written), uploaded == 1 ? "finished" : "FAILED", read,
              seconds(written, done));
  std::printf("%-8s %8s %12s %12s\n", "phase", "samples", "first MiB", "max MiB");
  const char* names[] = {"warm-up", "events", "upload"};
  for (int p = 0; p < Sampler::kPhases; ++p) {
    const auto phase = static_cast<Sampler::Phase>(p);
    std::printf("%-8s %8d %12.2f %12.2f\n", names[p], sampler.count(phase),
                MiB(sampler.first(phase)), MiB(sampler.max(phase)));
  }
  const int64_t growth = peak - base;
  std::printf("growth after warm-up: %.3f MiB (goal < 1 MiB): %s\n", MiB(growth),
              growth < kMiB ? "met" : "NOT MET");
  return uploaded == 1 && read == events && growth < kMiB ? 0 : 1;
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  const int events = argc > 1 ? std::atoi(argv[1]) : 1000000;
  if (events <= 0) {
    std::fprintf(stderr, "usage: memory_run [events]\n");
    return 2;
  }
  return ostrel::Run(events);
}
