// The ID-log store against its floor: appends per second through
// WriteNewLogEx, and read-and-advance cycles per second, each beside the
// system calls it cannot do without, made directly, in the same run on the
// same file system.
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
// What the store asks of a name: which file it is, and its length.
constexpr unsigned int kStatusMask = STATX_TYPE | STATX_INO | STATX_SIZE;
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

// A log of kFilled records with both pointers at the start, written frame by
// frame as appends write it. (Written at once, it would sit in the page cache
// in large folios, and every header write would cost several microseconds
// more, the floor's and the store's alike.)
void FillLog(const std::string& name) {
  ID_HEAD_LOG head;
  ostrel::InitHeader(&head);
  const ID_LOG_RECORD record = SampleRecord();
  uint8_t frame[kFrame];
  ostrel::EncodeLogFrame(&record, sizeof record, frame);
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  benchmark::DoNotOptimize(write(fd, &head, sizeof head));
  for (int n = 0; n < kFilled; ++n) benchmark::DoNotOptimize(write(fd, frame, sizeof frame));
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

// What an append cannot do without, with the lock file and the log kept
// open: frame the record; lock, find which file the name stands for now
// (which gives its length too), read the header, write the frame at the end,
// unlock.
void BM_FloorAppend(benchmark::State& state) {
  const std::string name = Site().dir() + "/floor-append.log";
  ID_HEAD_LOG head;
  ostrel::InitHeader(&head);
  const int lock = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  benchmark::DoNotOptimize(write(fd, &head, sizeof head));
  const ID_LOG_RECORD record = SampleRecord();
  uint8_t frame[kFrame];
  struct statx st;
  for (auto _ : state) {
    ostrel::EncodeLogFrame(&record, sizeof record, frame);
    flock(lock, LOCK_EX);
    statx(AT_FDCWD, name.c_str(), 0, kStatusMask, &st);
    benchmark::DoNotOptimize(pread(fd, &head, sizeof head, 0));
    benchmark::DoNotOptimize(pwrite(fd, frame, sizeof frame, st.stx_size));
    flock(lock, LOCK_UN);
  }
  close(fd);
  close(lock);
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

// What a read and an advance cannot do without, with the log kept open.
// Read: find which file the name stands for now, read the header and the
// frame, decode it. Advance: lock, read the header, write it back with the
// pointer moved, unlock.
void BM_FloorReadAdvance(benchmark::State& state) {
  const std::string name = TodayLog();
  FillLog(name);
  const int lock = open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  const int fd = open(name.c_str(), O_RDWR | O_CLOEXEC);
  ID_HEAD_LOG head;
  uint8_t frame[kFrame];
  ID_LOG_RECORD record;
  struct statx st;
  int read = 0;
  for (auto _ : state) {
    if (read == kFilled) Rewind(state, name, &read);
    statx(AT_FDCWD, name.c_str(), 0, kStatusMask, &st);
    benchmark::DoNotOptimize(pread(fd, &head, sizeof head, 0));
    benchmark::DoNotOptimize(pread(fd, frame, sizeof frame, head.upload_pointer));
    if (!ostrel::DecodeLogFrame(frame, sizeof record, &record)) {
      state.SkipWithError("a frame that does not check");
      break;
    }

    flock(lock, LOCK_EX);
    benchmark::DoNotOptimize(pread(fd, &head, sizeof head, 0));
    head.upload_pointer += kFrame;
    benchmark::DoNotOptimize(pwrite(fd, &head, sizeof head, 0));
    flock(lock, LOCK_UN);
    ++read;
  }
  close(fd);
  close(lock);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FloorAppend);
BENCHMARK(BM_StoreAppend);
BENCHMARK(BM_FloorReadAdvance);
BENCHMARK(BM_StoreReadAdvance);

}  // namespace

BENCHMARK_MAIN();
