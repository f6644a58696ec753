// A long upload through a centre that keeps crashing: every record arrives,
// and each crash costs at most one record sent twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ostrel/ostrel.h"
#include "testing/centre_sim.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::ReceivedLines;
using testing::UploadSite;

constexpr int kRecords = 3000;
// This is the most crashes the loop causes. The test requires at least half of them, 15, to have
// happened before the upload ended.
constexpr int kCrashes = 30;

TEST(AtLeastOnceTest, EveryRecordArrivesThroughRepeatedCentreCrashes) {
  UploadSite site;
  // Records 1 to 3000 are in the log before the upload starts.
  UploadSite::AppendRecords(1, kRecords);

  // Killed centres stay in the list, because the lines they received are counted at the end.
  std::vector<std::unique_ptr<CentreSim>> sims;
  sims.push_back(std::make_unique<CentreSim>());
  // Every replacement centre must take this same port, since the uploader always connects to it.
  const uint16_t port = sims.back()->port();
  ASSERT_NE(port, 0);

  std::atomic<bool> done{false};
  // The uploader calls QelUp every 2 ms until it returns 1 and all 3000 records have been read, or
  // until three minutes pass.
  std::thread uploader([&] {
    char host[] = "127.0.0.1";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (std::chrono::steady_clock::now() < deadline) {
      if (QelUp(host, port) == 1 && UploadSite::ReadCount() == kRecords) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // This tells the crash loop to stop, whether the upload finished or timed out.
    done = true;
  });

  // Crash the centre while the upload runs, each time after some records.
  std::mt19937 random(12345);
  int crashes = 0;
  for (; crashes < kCrashes && !done; ++crashes) {
    const int seen = static_cast<int>(ReceivedLines(sims.back()->Lines()).size());
    // The loop waits for 20 to 79 more "uplog" lines, at most 5000 ms. For example, with 100 lines
    // seen and a draw of 33, it waits for 153.
    sims.back()->WaitFor("uplog", seen + 20 + static_cast<int>(random() % 60), 5000);
    sims.back()->Kill();
    // The port may not be free at once after the kill, so binding is tried up to 50 times, 20 ms
    // apart.
    for (int attempt = 0; attempt < 50; ++attempt) {
      sims.push_back(std::make_unique<CentreSim>(std::vector<std::string>{}, port));
      if (sims.back()->port() == port) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(sims.back()->port(), port);
  }
  uploader.join();
  // With fewer than 15 crashes the upload was hardly interrupted, and the test proves too little.
  ASSERT_GE(crashes, kCrashes / 2) << "the upload ended before the centre crashed often";

  // Lines from every centre, killed or not, are counted by card.
  std::map<std::string, int> received;
  int total = 0;
  for (auto& sim : sims) {
    for (const auto& line : ReceivedLines(sim->Lines())) {
      ++received[line.card];
      ++total;
    }
  }
  EXPECT_EQ(UploadSite::ReadCount(), kRecords);
  for (int n = 1; n <= kRecords; ++n) {
    // Each of the 3000 cards must appear at least once.
    ASSERT_GE(received[UploadSite::CardNumber(n)], 1) << "record " << n << " never arrived";
  }
  // No card outside the uploaded records may appear.
  EXPECT_EQ(received.size(), static_cast<size_t>(kRecords));
  // Duplicates may number at most one per crash. For example, 30 crashes and 3025 lines give 25
  // duplicates, which passes.
  EXPECT_LE(total - kRecords, crashes);
  std::printf("%d records, %d crashes, %d lines received (%d twice)\n", kRecords, crashes, total,
              total - kRecords);
}

}  // namespace
}  // namespace ostrel
