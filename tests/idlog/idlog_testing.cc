/*
 * Builds test records whose every byte follows from a writer number and a seq, and parses them
 * back exactly. It also wraps the store's calls that name, append to and read the plain daily log,
 * and gives raw byte access to log files and their headers. Append and ReadAndAdvance go through
 * CQelKavenorIDLog, and ReadAndAdvance confirms each read with RefreshLogPointer. ScanLog bypasses
 * the store: it decodes each whole kFrame-sized frame after the header and counts the frames that
 * fail and any leftover bytes.
 */
#include "idlog_testing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "crypto/log_frame.h"

namespace ostrel::testing {

ID_LOG_RECORD MakeRecord(int writer, int seq) {
  ID_LOG_RECORD r;
  auto* bytes = reinterpret_cast<uint8_t*>(&r);
  // Byte n is (n*31 + seq*7 + writer) cut to 8 bits; for writer 1, seq 2, byte 3 this is 93+14+1 =
  // 108.
  for (size_t n = 0; n < sizeof r; ++n) bytes[n] = static_cast<uint8_t>(n * 31 + seq * 7 + writer);
  // Zeroing first makes the bytes after the text's terminator fixed too, so ParseRecord's
  // whole-record memcmp can match.
  std::memset(r.card_number, 0, sizeof r.card_number);
  // For writer 3, seq 12 the text is "W0003S0000012".
  std::snprintf(r.card_number, sizeof r.card_number, "W%04dS%07d", writer, seq);
  return r;
}

bool ParseRecord(const ID_LOG_RECORD& record, int* writer, int* seq) {
  if (std::sscanf(record.card_number, "W%4dS%7d", writer, seq) != 2) return false;
  // Rebuilding the record and comparing every byte rejects records whose text parses but whose
  // other bytes differ.
  const ID_LOG_RECORD expected = MakeRecord(*writer, *seq);
  return std::memcmp(&expected, &record, sizeof record) == 0;
}

std::string DailyName(int day_offset) {
  char name[4096];
  EXPECT_EQ(1, CQelKavenorIDLog::GetLogFileName(name, sizeof name, day_offset, kPlainDailyLog,
                                                nullptr, 0));
  return name;
}

void Append(const std::string& name, int count, int first) {
  CQelKavenorIDLog log;
  for (int seq = first; seq < first + count; ++seq) {
    const ID_LOG_RECORD record = MakeRecord(0, seq);
    // ASSERT in a void function returns at the first failed append, so later seqs are never
    // written.
    ASSERT_EQ(1, log.WriteNewLogEx(name.c_str(), &record, sizeof record));
  }
}

int ReadAndAdvance(CQelKavenorIDLog* log) {
  ID_LOG_RECORD record;
  // Returns -1 without advancing when the read does not return 1.
  if (log->ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0) != 1) return -1;
  int writer = 0, seq = 0;
  EXPECT_TRUE(ParseRecord(record, &writer, &seq));
  EXPECT_EQ(1, log->RefreshLogPointer(sizeof record));
  return seq;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ID_HEAD_LOG HeaderOf(const std::string& path) {
  ID_HEAD_LOG head = {};
  const std::string bytes = ReadBytes(path);
  EXPECT_GE(bytes.size(), sizeof head) << path;
  // The min keeps a short file from overreading; the rest of the header then stays zero.
  std::memcpy(&head, bytes.data(), std::min(bytes.size(), sizeof head));
  return head;
}

void SetHeader(const std::string& path, const ID_HEAD_LOG& head) {
  std::string bytes = ReadBytes(path);
  // Only the first sizeof head bytes are overwritten; the records behind them are kept.
  bytes.replace(0, sizeof head, reinterpret_cast<const char*>(&head), sizeof head);
  WriteBytes(path, bytes);
}

Scan ScanLog(const std::string& path) {
  Scan scan;
  const std::string bytes = ReadBytes(path);
  // Frames start after the header, and the loop takes only frames that fit whole.
  size_t at = kIdLogHeaderSize;
  for (; at + kFrame <= bytes.size(); at += kFrame) {
    ID_LOG_RECORD record;
    if (DecodeLogFrame(reinterpret_cast<const uint8_t*>(bytes.data() + at), sizeof record,
                       &record)) {
      scan.records.push_back(record);
    } else {
      ++scan.damaged;
    }
  }
  // For a file of header + 2*kFrame + 10 bytes, tail is 10.
  scan.tail = bytes.size() > at ? bytes.size() - at : 0;
  return scan;
}

}  // namespace ostrel::testing
