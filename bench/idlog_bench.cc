// The ID-log store against its floor: appends per second through
// WriteNewLogEx, and read-and-advance cycles per second, each beside the same
// system calls made directly, in the same run on the same file system.
//
// Goal: the store reaches at least 70% of its floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "crypto/log_frame.h"
#include "idlog/log_file.h"
#include "ostrel/id_log.h"
#include "testing/temp_site.h"
#include "text/idlog_texts.h"

namespace {

using ostrel::kIdLogHeaderSize;
using ostrel::kIdLogRecordSize;

constexpr size_t kFrame = kIdLogRecordSize + ostrel::kFrameChecksumSize;
// Records a reader works through before its pointers are set back.
constexpr int kFilled = 20000;

// One site for the whole run, removed at exit. Every benchmark starts by
// asking for it, so that nothing lands in the real system root.
ostrel::testing::TempSite& Site() {
  static ostrel::testing::TempSite site;
  return site;
}

// The store's lock file, made by a first store object.
std::string LockPath() {
  const std::string path = Site().root() + "/run/locks/" + ostrel::text::kIdLogMutexName + ".lock";
  static const bool made = (CQelKavenorIDLog(), true);
  (void)made;
  return path;
}

ID_LOG_RECORD SampleRecord() {
  ID_LOG_RECORD record = {};
  record.client_ip = 0x0A01A8C0;
  std::strcpy(record.machine_name, "PC-017");
  std::strcpy(record.user_name, "\xd5\xc5\xc8\xfd");
  std::strcpy(record.card_number, "0000012345");
  record.card_kind = 1;
  record.event_kind = 1;
  std::strcpy(record.event_time, "2024-06-11 20:15:03");
  return record;
}

std::string TodayLog() {
  Site();
  char name[4096];
  CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, ostrel::kPlainDailyLog, nullptr, 0);
  return name;
}

// A log of kFilled records with both pointers at the start.
void FillLog(const std::string& name) {
  ID_HEAD_LOG head;
  ostrel::InitHeader(&head);
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  const ID_LOG_RECORD record = SampleRecord();
  uint8_t frame[kFrame];
  ostrel::EncodeLogFrame(&record, sizeof record, frame);
  for (int n = 0; n < kFilled; ++n) bytes.append(reinterpret_cast<const char*>(frame), kFrame);
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
  close(fd);
}

// Sets both pointers back to the first record, outside the timing.
void Rewind(benchmark::State& state, const std::string& name, int* read) {
  state.PauseTiming();
  ID_HEAD_LOG head;
  ostrel::InitHeader(&head);
  const int fd = open(name.c_str(), O_WRONLY | O_CLOEXEC);
  benchmark::DoNotOptimize(pwrite(fd, &head, sizeof head, 0));
  close(fd);
  *read = 0;
  state.ResumeTiming();
}

// A store object per append, as the event path makes one per event.
void BM_StoreAppend(benchmark::State& state) {
  const std::string name = Site().dir() + "/store-append.log";
  const ID_LOG_RECORD record = SampleRecord();
  for (auto _ : state) {
    CQelKavenorIDLog log;
    if (log.WriteNewLogEx(name.c_str(), &record, sizeof record) != 1) {
      state.SkipWithError("append failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Open the lock file and lock it, open the log, read the header, seek to the
// end, write one frame, close, unlock.
void BM_FloorAppend(benchmark::State& state) {
  const std::string name = Site().dir() + "/floor-append.log";
  const std::string lock_path = LockPath();
  ID_HEAD_LOG head;
  ostrel::InitHeader(&head);
  const int init = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  benchmark::DoNotOptimize(write(init, &head, sizeof head));
  close(init);
  uint8_t frame[kFrame] = {};
  for (auto _ : state) {
    const int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    flock(lock, LOCK_EX);
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(pread(fd, &head, sizeof head, 0));
    lseek(fd, 0, SEEK_END);
    benchmark::DoNotOptimize(write(fd, frame, sizeof frame));
    close(fd);
    flock(lock, LOCK_UN);
    close(lock);
  }
  state.SetItemsProcessed(state.iterations());
}

// One reader object working through today's log, as the upload does.
void BM_StoreReadAdvance(benchmark::State& state) {
  const std::string name = TodayLog();
  FillLog(name);
  CQelKavenorIDLog reader;
  ID_LOG_RECORD record;
  int read = 0;
  for (auto _ : state) {
    if (read == kFilled) Rewind(state, name, &read);
    if (reader.ReadNewGameLog(&record, sizeof record, ostrel::kPlainDailyLog, nullptr, 0) != 1 ||
        reader.RefreshLogPointer(sizeof record) != 1) {
      state.SkipWithError("read or advance failed");
      break;
    }
    ++read;
  }
  state.SetItemsProcessed(state.iterations());
}

// Read: open the log, read the header, its length and the frame, close.
// Advance: lock, open, read the header and the length, write the header back,
// close, unlock.
void BM_FloorReadAdvance(benchmark::State& state) {
  const std::string name = TodayLog();
  FillLog(name);
  const int lock = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ID_HEAD_LOG head;
  uint8_t frame[kFrame];
  struct stat st;
  int read = 0;
  for (auto _ : state) {
    if (read == kFilled) Rewind(state, name, &read);
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(pread(fd, &head, sizeof head, 0));
    fstat(fd, &st);
    benchmark::DoNotOptimize(pread(fd, frame, sizeof frame, head.upload_pointer));
    close(fd);

    flock(lock, LOCK_EX);
    fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
    benchmark::DoNotOptimize(pread(fd, &head, sizeof head, 0));
    fstat(fd, &st);
    head.upload_pointer += kFrame;
    benchmark::DoNotOptimize(pwrite(fd, &head, sizeof head, 0));
    close(fd);
    flock(lock, LOCK_UN);
    ++read;
  }
  close(lock);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FloorAppend);
BENCHMARK(BM_StoreAppend);
BENCHMARK(BM_FloorReadAdvance);
BENCHMARK(BM_StoreReadAdvance);

}  // namespace

BENCHMARK_MAIN();
