// An upload run with a failure at each of its operations in turn (its files,
// its locks and its socket), against a real centre: a run that reports
// success delivered everything, no record is marked sent that the centre did
// not receive, and the next clean run delivers the rest.
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fault_sweep.h"
#include "testing/centre_sim.h"
#include "upload/upload_run.h"
#include "upload_site.h"

namespace ostrel::testing {
namespace {

constexpr int kRecords = 3;
// A failed exchange ends at once; these only bound a run that goes wrong.
constexpr CentreTimeouts kTimeouts{2000, 2000};

const FaultCase kUploadFaults[] = {
    kFaultCases[0],
    kFaultCases[1],
    kFaultCases[2],
    kFaultCases[3],
    kFaultCases[4],
    {platform::FaultKind::kSocket, ECONNRESET, "socket ECONNRESET"},
    {platform::FaultKind::kSocket, EIO, "socket EIO"},
    {platform::FaultKind::kSocket, EINTR, "socket EINTR"},
};

// Whether the centre logged a record line for each of the first `count`
// records; centre-sim logs a moment after it answers, so this waits a little.
bool CentreReceived(CentreSim* sim, int count) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::set<std::string> cards;
    for (const ReceivedLine& line : ReceivedLines(sim->Lines())) cards.insert(line.card);
    int found = 0;
    while (found < count && cards.count(UploadSite::CardNumber(found)) != 0) ++found;
    if (found == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(UploadSweepTest, NoRecordIsMarkedSentThatTheCentreDidNotReceive) {
  for (const FaultCase& fault : kUploadFaults) {
    SweepFaults(fault, [&](int k) {
      UploadSite site;
      CentreSim sim;
      UploadSite::AppendRecords(0, kRecords);

      Arm(fault, k);
      const UploadRunResult run = RunUpload("127.0.0.1", sim.port(), {}, kTimeouts);
      Disarm(fault);

      const int marked = UploadSite::ReadCount();
      EXPECT_TRUE(CentreReceived(&sim, marked)) << marked << " marked sent, not all received";
      if (run.result() == 1) {
        EXPECT_EQ(marked, kRecords) << "success with records left";
      }
      if (fault.error == EINTR) {
        EXPECT_EQ(run.result(), 1) << "a retried call failed the run";
      }

      // The next clean run delivers the rest.
      const UploadRunResult again = RunUpload("127.0.0.1", sim.port(), {}, kTimeouts);
      EXPECT_EQ(again.result(), 1);
      EXPECT_EQ(UploadSite::ReadCount(), kRecords);
      EXPECT_TRUE(CentreReceived(&sim, kRecords)) << "a record never arrived";
    });
  }
}

}  // namespace
}  // namespace ostrel::testing
