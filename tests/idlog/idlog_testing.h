// Shared pieces of the ID-log tests: recognisable records and raw access to
// log files.
#ifndef OSTREL_TESTS_IDLOG_IDLOG_TESTING_H_
#define OSTREL_TESTS_IDLOG_IDLOG_TESTING_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/id_log.h"

namespace ostrel::testing {

inline constexpr unsigned int kFrame = kIdLogRecordSize + 4;  // version 21
inline constexpr unsigned int kPlainFrame = kIdLogRecordSize + 2;

// A record whose every byte follows from (writer, seq), so that any mix-up
// or partial copy shows.
ID_LOG_RECORD MakeRecord(int writer, int seq);
// The (writer, seq) of a record made by MakeRecord, or false when the record
// is not exactly one of them.
bool ParseRecord(const ID_LOG_RECORD& record, int* writer, int* seq);

// Today's (0) or another day's log name; fails the test when none is formed.
std::string DailyName(int day_offset);

// Appends records of writer 0, seqs first.., through the store.
void Append(const std::string& name, int count, int first = 0);
// The seq of the next record `log` reads from the plain daily log, advancing
// past it; -1 when none.
int ReadAndAdvance(CQelKavenorIDLog* log);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
ID_HEAD_LOG HeaderOf(const std::string& path);
void SetHeader(const std::string& path, const ID_HEAD_LOG& head);

struct Scan {
  std::vector<ID_LOG_RECORD> records;  // every whole frame that checks
  int damaged = 0;                     // whole frames that don't
  uint64_t tail = 0;                   // bytes of a torn last frame
};
// Every frame of a version-21 file, read directly.
Scan ScanLog(const std::string& path);

}  // namespace ostrel::testing

#endif  // OSTREL_TESTS_IDLOG_IDLOG_TESTING_H_
