// Real processes on one log: appending at once, dying mid-append, and
// reading while others write.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crypto/log_frame.h"
#include "idlog/log_file.h"
#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "platform/file.h"
#include "platform/named_mutex.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"
#include "text/idlog_texts.h"

namespace ostrel::testing {
namespace {

// Writers wait for one byte on their input, so that all of them start
// appending at once.
void WaitForStart() {
  char go;
  while (read(0, &go, 1) < 0) {
  }
}

void Start(std::vector<std::unique_ptr<ChildProcess>>* children) {
  for (auto& child : *children) child->Write("g");
}

// Per writer, its seqs must be exactly 0, 1, 2, ... in file order.
void ExpectEachWriterInOrder(const std::vector<ID_LOG_RECORD>& records,
                             std::map<int, int>* counts) {
  for (const ID_LOG_RECORD& record : records) {
    int writer = -1, seq = -1;
    ASSERT_TRUE(ParseRecord(record, &writer, &seq)) << "a record that is not whole";
    int& next = (*counts)[writer];
    ASSERT_EQ(next, seq) << "writer " << writer << ": a record lost or doubled";
    ++next;
  }
}

TEST(ProcessTest, ConcurrentAppendersKeepEveryFrameWhole) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 1000;
  TempSite site;
  const std::string name = DailyName(0);
  // This process has used the store before it forks: each child must still
  // be kept apart from the others.
  const ID_LOG_RECORD first = MakeRecord(kWriters, 0);
  ASSERT_EQ(1, CQelKavenorIDLog().WriteNewLogEx(name.c_str(), &first, sizeof first));
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<ChildProcess>([&, w] {
      WaitForStart();
      for (int seq = 0; seq < kRecords; ++seq) {
        CQelKavenorIDLog log;  // as the event path does: one object per record
        const ID_LOG_RECORD record = MakeRecord(w, seq);
        if (log.WriteNewLogEx(name.c_str(), &record, sizeof record) != 1) return 1;
      }
      return 0;
    }));
  }
  Start(&writers);
  for (auto& writer : writers) EXPECT_EQ(0, writer->Wait());

  const Scan scan = ScanLog(name);
  EXPECT_EQ(0, scan.damaged);
  EXPECT_EQ(0u, scan.tail);
  std::map<int, int> counts;
  ExpectEachWriterInOrder(scan.records, &counts);
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(kRecords, counts[w]) << "writer " << w;
  EXPECT_EQ(kWriters * kRecords + 1, CQelKavenorIDLog().GetRecordCount(0));
}

TEST(ProcessTest, WritersKilledMidAppendLoseNothingAppended) {
  constexpr int kKills = 300;
  TempSite site;
  const std::string name = DailyName(0);
  std::mt19937 random(20240611);
  std::map<int, int> reported;  // writer -> records it saw appended

  for (int w = 0; w < kKills; ++w) {
    // The writer reports each record it has appended on its output.
    ChildProcess writer([&, w] {
      CQelKavenorIDLog log;
      for (int seq = 0;; ++seq) {
        const ID_LOG_RECORD record = MakeRecord(w, seq);
        if (log.WriteNewLogEx(name.c_str(), &record, sizeof record) != 1) return 1;
        if (write(1, &seq, sizeof seq) != sizeof seq) return 1;
      }
    });
    usleep(std::uniform_int_distribution<int>(0, 2000)(random));
    writer.Signal(SIGKILL);
    ASSERT_EQ(128 + SIGKILL, writer.Wait()) << "the writer failed before it was killed";
    const std::string report = writer.ReadAll();
    reported[w] = static_cast<int>(report.size() / sizeof(int));
  }
  // One more append after the last kill repairs whatever it left.
  const ID_LOG_RECORD last = MakeRecord(kKills, 0);
  ASSERT_EQ(1, CQelKavenorIDLog().WriteNewLogEx(name.c_str(), &last, sizeof last));

  const Scan scan = ScanLog(name);
  EXPECT_EQ(0, scan.damaged);
  EXPECT_EQ(0u, scan.tail);
  std::map<int, int> found;
  ExpectEachWriterInOrder(scan.records, &found);
  for (const auto& [writer, count] : reported) {
    // A writer may die after its append and before its report; never the
    // other way round.
    EXPECT_LE(count, found[writer]) << "writer " << writer;
    EXPECT_LE(found[writer], count + 1) << "writer " << writer;
  }
  EXPECT_EQ(1, found[kKills]);
}

// Appends like a writer whose frame reaches the file in pieces, with pauses
// between them (a slow disk, another build of the product): under the log
// mutex, as every writer does.
bool AppendInPieces(const std::string& name, const ID_LOG_RECORD& record) {
  platform::NamedMutex mutex(text::kIdLogMutexName);
  platform::NamedMutexLock lock(&mutex);
  platform::File file;
  if (!lock.held() || !file.Open(name, platform::File::Mode::kOpenAlways)) return false;
  int64_t end = file.Size();
  if (end < kIdLogHeaderSize) {
    ID_HEAD_LOG head;
    InitHeader(&head);
    if (!file.WriteAt(0, &head, sizeof head)) return false;
    end = kIdLogHeaderSize;
  }
  uint8_t frame[kFrame];
  EncodeLogFrame(&record, sizeof record, frame);
  for (const auto& [from, to] : {std::pair<int, int>{0, 150}, {150, 373}, {373, 377}}) {
    if (!file.WriteAt(end + from, frame + from, to - from)) return false;
    usleep(100);
  }
  return true;
}

TEST(ProcessTest, ReaderAmongWritersGetsOnlyWholeRecordsOnce) {
  constexpr int kWriters = 3;
  constexpr int kRecords = 300;
  TempSite site;
  const std::string name = DailyName(0);
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<ChildProcess>([&, w] {
      WaitForStart();
      CQelKavenorIDLog log;
      for (int seq = 0; seq < kRecords; ++seq) {
        const ID_LOG_RECORD record = MakeRecord(w, seq);
        const bool ok = w == 0 ? AppendInPieces(name, record)
                               : log.WriteNewLogEx(name.c_str(), &record, sizeof record) == 1;
        if (!ok) return 1;
      }
      return 0;
    }));
  }
  Start(&writers);

  std::vector<ID_LOG_RECORD> delivered;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  CQelKavenorIDLog reader;
  while (delivered.size() < kWriters * kRecords && std::chrono::steady_clock::now() < deadline) {
    ID_LOG_RECORD record;
    if (reader.ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0) != 1) continue;
    delivered.push_back(record);
    ASSERT_EQ(1, reader.RefreshLogPointer(sizeof record));
  }
  for (auto& writer : writers) EXPECT_EQ(0, writer->Wait());

  std::map<int, int> counts;
  ExpectEachWriterInOrder(delivered, &counts);
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(kRecords, counts[w]) << "writer " << w;
  EXPECT_EQ(0, ScanLog(name).damaged);
  EXPECT_EQ(kWriters * kRecords, reader.GetReadCount(0));
}

}  // namespace
}  // namespace ostrel::testing
