// A card lookup as the new-log pipeline makes one per event: open the card
// database, scan UserInfo for the card, close. The card sought is the last
// one, so every row is scanned.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "localdb/card_database.h"
#include "testing/database_fixtures.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

std::string CardNumber(int i) {
  char number[16];
  std::snprintf(number, sizeof number, "%010d", i);
  return number;
}

// A site whose host directory holds a card database of `cards` formal cards.
std::unique_ptr<testing::TempSite> CardSite(int cards) {
  auto site = std::make_unique<testing::TempSite>();
  testing::WriteManyCardsDatabase(site->host_dir() + "/QELCard.mdb", cards);
  return site;
}

void BM_LookUpCard(benchmark::State& state) {
  const int cards = static_cast<int>(state.range(0));
  auto site = CardSite(cards);
  const std::string last = CardNumber(cards - 1);
  CardRow row{};
  for (auto _ : state) {
    if (LookUpCard(last.c_str(), &row) != kUserInfoTable) state.SkipWithError("card not found");
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(cards) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LookUpCard)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();
