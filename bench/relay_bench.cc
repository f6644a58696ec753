// Events per second through QelWriteNewLog beside the store's own appends,
// in the same run on the same file system: one log server, the audit
// bridges, the Jubao bridge and the card lookup off; then the same with the
// card lookup on.
//
// Goal: QelWriteNewLog reaches at least 50% of the store's append rate
// through WriteNewLog (the one write the pipeline makes per event).
//
// Beside them, the one trace entry that every event makes while the Jubao
// bridge is off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/trace.h"
#include "ostrel/id_log.h"
#include "ostrel/ostrel.h"
#include "platform/env.h"
#include "platform/profile.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"
#include "text/jubao_texts.h"
#include "versioncfg/version_config.h"

namespace {

// One site for the whole run, with one log server, removed at exit.
ostrel::testing::TempSite& Site() {
  static ostrel::testing::TempSite* site = [] {
    auto* s = new ostrel::testing::TempSite;
    const std::string ini = ostrel::platform::JoinPath(s->host_dir(), "sncfg.ini");
    ostrel::platform::WriteProfileString(ini, "LOGSERVER_CONF", "COUNT", "1");
    ostrel::platform::WriteProfileString(ini, "LOGSERVER_0", "ip", "127.0.0.1");
    ostrel::platform::WriteProfileString(ini, "LOGSERVER_0", "port", "5000");
    return s;
  }();
  return *site;
}

ID_LOG_RECORD Event(uint8_t kind) {
  ID_LOG_RECORD record = {};
  record.client_ip = 0x0A01A8C0;  // 192.168.1.10
  std::strcpy(record.machine_name, "PC-017");
  std::strcpy(record.user_name, "\xd5\xc5\xc8\xfd");
  std::strcpy(record.cert_number, "110101199001011234");
  record.cert_type = 11;
  std::strcpy(record.card_number, "0000000999");
  record.card_kind = 1;
  record.event_kind = kind;
  std::strcpy(record.event_time, "2024-06-11 20:15:03");
  return record;
}

// The benchmark's card is the last of a card database of 1,000.
constexpr int kCards = 1000;

void WriteCardDatabase() {
  ostrel::testing::WriteManyCardsDatabase(
      ostrel::platform::JoinPath(Site().host_dir(), "QELCard.mdb"), kCards);
}

// The store's append to the log server's copy of today's log, one store
// object per record as the pipeline makes it.
void BM_StoreWriteNewLog(benchmark::State& state) {
  Site();
  const ID_LOG_RECORD record = Event(1);
  for (auto _ : state) {
    CQelKavenorIDLog log;
    benchmark::DoNotOptimize(log.WriteNewLog(&record, sizeof record));
  }
  state.SetItemsProcessed(state.iterations());
}

// The bare append to one named file.
void BM_StoreWriteNewLogEx(benchmark::State& state) {
  const std::string name = Site().dir() + "/append.log";
  const ID_LOG_RECORD record = Event(1);
  for (auto _ : state) {
    CQelKavenorIDLog log;
    benchmark::DoNotOptimize(log.WriteNewLogEx(name.c_str(), &record, sizeof record));
  }
  state.SetItemsProcessed(state.iterations());
}

// Log-on and log-off of one card in turn, so that every event is written.
void RunEvents(benchmark::State& state, bool card_lookup) {
  Site();
  ostrel::VersionConfig config;
  ostrel::VersionConfigRecord* record = config.mutable_record();
  record->card_lookup_switch1 = card_lookup ? 1 : 0;
  record->audit_interface = 0;
  record->citizen_id_entry = 0;
  record->jubao = 0;
  if (card_lookup) WriteCardDatabase();
  const ID_LOG_RECORD events[2] = {Event(1), Event(0)};
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(QelWriteNewLog(&events[n++ & 1]));
  state.SetItemsProcessed(state.iterations());
}

void BM_QelWriteNewLog(benchmark::State& state) { RunEvents(state, false); }
void BM_QelWriteNewLogCardLookup(benchmark::State& state) { RunEvents(state, true); }

void BM_QelTrace(benchmark::State& state) {
  Site();
  for (auto _ : state)
    ostrel::QelTrace(ostrel::text::kJubaoSwitchOff, ostrel::text::kJubaoInitialize);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_StoreWriteNewLogEx);
BENCHMARK(BM_StoreWriteNewLog);
BENCHMARK(BM_QelWriteNewLog);
BENCHMARK(BM_QelWriteNewLogCardLookup);
BENCHMARK(BM_QelTrace);

}  // namespace

BENCHMARK_MAIN();
