// A card lookup as the new-log pipeline makes one per event: open the card
// database, scan UserInfo for the card, close. The card sought is the last
// one, so every row is scanned.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "localdb/card_database.h"
#include "testing/jet4_writer.h"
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
  testing::Jet4Writer w;
  w.SetPassword("kvm5730");
  std::vector<testing::JetColumn> columns;
  for (const CardColumn& c : kCardColumns) {
    columns.push_back({c.name, c.is(CardColumn::kInteger) ? testing::JetColumnType::kInteger
                                                          : testing::JetColumnType::kText});
  }
  w.AddTable("UserInfo", columns);
  w.AddTable("TempUserInfo", {{"id_num"}});
  for (int i = 0; i < cards; ++i) {
    std::vector<testing::JetValue> row = {CardNumber(i),
                                          std::string("U").append(CardNumber(i)),
                                          std::string("张三"),
                                          std::string("123"),
                                          1,
                                          std::string("11"),
                                          std::string("110101199001011234"),
                                          std::string("测试科技有限公司"),
                                          std::string("汉"),
                                          std::string("1990-01-01"),
                                          std::string("星光网吧"),
                                          std::string("2006101012"),
                                          std::string("2026-01-01 08:00:00"),
                                          std::string("2027-01-01"),
                                          std::string("城关派出所"),
                                          2};
    w.AddRow("UserInfo", row);
  }
  w.WriteFile(site->host_dir() + "/QELCard.mdb");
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
