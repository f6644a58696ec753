// Every bit of a small log flipped in turn, in both formats: the reader and
// the dump never crash nor hang, never hand out a damaged record as valid,
// and lose no intact one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "idlog/log_reader.h"
#include "idlog/log_writer.h"
#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "testing/child_process.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

constexpr int kRecords = 3;

// Under ASan every bit of the header and the first frame, a stride beyond.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kFrameStride = 7;
#else
constexpr size_t kFrameStride = 1;
#endif
// The dump runs as a process over copies: all header bits, a stride of the
// frames' bits.
constexpr size_t kDumpStride = 5;
constexpr size_t kDumpBatch = 400;

struct Counter : idlog::Reader::Reporter {
  void Corruption(const idlog::Damage& damage) override {
    ++(damage.kind == idlog::Damage::Kind::kFrame ? frames : headers);
  }
  int frames = 0;
  int headers = 0;
};

// The records a fresh reader of `mode` delivers, in order, at most a few
// more than the log holds.
std::vector<ID_LOG_RECORD> ReadAll(unsigned int mode, Counter* counter) {
  idlog::Reader reader(mode, counter);
  std::vector<ID_LOG_RECORD> records;
  ID_LOG_RECORD record;
  while (records.size() < kRecords + 3 &&
         reader.Read(&record, sizeof record, kPlainDailyLog, nullptr, 0)) {
    records.push_back(record);
    if (!reader.Advance(sizeof record)) break;
  }
  return records;
}

// A log of kRecords records as the older build wrote it: version 20, plain
// frames, the hardware-audit pointer never set.
std::string PlainLog() {
  ID_HEAD_LOG head = {};
  std::memcpy(head.signature, "m3kqv7Hweld52pan", sizeof head.signature);
  head.upload_pointer = 100;
  head.version = kIdLogVersionPlain;
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  for (int seq = 0; seq < kRecords; ++seq) {
    const ID_LOG_RECORD record = MakeRecord(0, seq);
    bytes +=
        std::string(2, '\0') + std::string(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return bytes;
}

std::string FramedLog(const std::string& path) {
  for (int seq = 0; seq < kRecords; ++seq) {
    const ID_LOG_RECORD record = MakeRecord(0, seq);
    EXPECT_TRUE(idlog::Writer().Append(path.c_str(), &record, sizeof record));
  }
  return ReadBytes(path);
}

// What a reader whose pointer is `pointer` must get: the frames from the
// one the pointer stands in, on.
std::vector<int> FromPointer(uint32_t pointer, uint32_t frame) {
  const int first = pointer < 100 ? 0 : static_cast<int>((pointer - 100) / frame);
  std::vector<int> seqs;
  for (int seq = first; seq < kRecords; ++seq) seqs.push_back(seq);
  return seqs;
}

struct Expected {
  std::vector<int> upload;  // seqs, in order
  std::vector<int> audit;
  int damaged_frames = 0;  // per reader
  bool damaged_header = false;
  bool only_originals = false;  // the file reads in the other format: anything may be damaged
  int altered = -1;             // a plain record delivered with the flipped bit (no checksum)
};

Expected Expect(const std::string& original, size_t byte, int bit, uint32_t version) {
  const uint32_t frame = version == kIdLogVersionFramed ? kFrame : kPlainFrame;
  Expected e;
  e.upload = e.audit = FromPointer(100, frame);
  ID_HEAD_LOG head;
  std::memcpy(&head, original.data(), sizeof head);
  const uint32_t mask = 1u << (8 * (byte % 4) + bit);
  if (byte >= 20 && byte < 24) {
    e.upload = FromPointer(head.upload_pointer ^ mask, frame);
  } else if (byte >= 24 && byte < 28) {
    const uint32_t flipped = head.version ^ mask;
    e.damaged_header = flipped != kIdLogVersionFramed && flipped != kIdLogVersionPlain;
    e.only_originals = !e.damaged_header;
    if (e.damaged_header) e.upload = e.audit = {};
  } else if (byte >= 28 && byte < 32) {
    e.audit = FromPointer(head.audit_pointer ^ mask, frame);
  } else if (byte >= 100) {
    const int seq = static_cast<int>((byte - 100) / frame);
    const size_t in_frame = (byte - 100) % frame;
    if (version == kIdLogVersionPlain && in_frame >= 2) {
      e.altered = seq;
    } else {
      std::erase(e.upload, seq);
      std::erase(e.audit, seq);
      e.damaged_frames = 1;
    }
  }
  return e;
}

bool SameRecord(const ID_LOG_RECORD& a, const ID_LOG_RECORD& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Checks what one reader got against the seqs it should have.
void CheckDelivered(const std::vector<ID_LOG_RECORD>& got, const std::vector<int>& want,
                    const Expected& e, size_t byte, int bit, const std::string& what) {
  std::vector<int> seqs;
  for (const ID_LOG_RECORD& record : got) {
    int seq = 0;
    while (seq < kRecords && !SameRecord(MakeRecord(0, seq), record)) ++seq;
    if (seq < kRecords) {
      seqs.push_back(seq);
      continue;
    }
    // Only a plain record, which has no checksum, can come back altered.
    if (e.altered < 0) {
      ADD_FAILURE() << what << ": a damaged record was delivered; byte " << byte << " bit " << bit;
      seqs.push_back(-1);
      continue;
    }
    ID_LOG_RECORD expected = MakeRecord(0, e.altered);
    const size_t at = byte - 100 - e.altered * kPlainFrame - 2;
    reinterpret_cast<uint8_t*>(&expected)[at] ^= static_cast<uint8_t>(1 << bit);
    EXPECT_TRUE(SameRecord(expected, record))
        << what << ": a damaged record was delivered; byte " << byte << " bit " << bit;
    seqs.push_back(e.altered);
  }
  if (e.only_originals) {
    for (size_t n = 1; n < seqs.size(); ++n) EXPECT_LT(seqs[n - 1], seqs[n]) << what;
    return;
  }
  EXPECT_EQ(want, seqs) << what << ": byte " << byte << " bit " << bit;
}

// The same length in place, so that the file is not cut and grown again at
// every case: that is what takes the time.
void Overwrite(const std::string& path, const std::string& bytes) {
  std::fstream(path, std::ios::in | std::ios::out | std::ios::binary)
      .write(bytes.data(), bytes.size());
}

struct Sweep {
  int cases = 0;
  int delivered = 0;
  int damaged_frames = 0;
  int damaged_headers = 0;
  std::vector<std::string> dump_copies;
  std::vector<Expected> dump_expected;
};

void SweepLog(const std::string& original, uint32_t version, const std::string& copies,
              Sweep* sweep) {
  const std::string name = DailyName(0);
  WriteBytes(name, original);
  for (size_t byte = 0; byte < original.size(); ++byte) {
    const bool every = byte < 100 + kFrame;
    for (int bit = 0; bit < 8; ++bit) {
      const size_t index = byte * 8 + bit;
      if (!every && index % kFrameStride != 0) continue;
      std::string flipped = original;
      flipped[byte] ^= static_cast<char>(1 << bit);
      Overwrite(name, flipped);
      std::filesystem::remove(name + ".bad");
      const Expected e = Expect(original, byte, bit, version);

      Counter upload_damage, audit_damage;
      const auto upload = ReadAll(kUploadReader, &upload_damage);
      const auto audit = ReadAll(kAuditReader, &audit_damage);
      CheckDelivered(upload, e.upload, e, byte, bit, "upload reader");
      CheckDelivered(audit, e.audit, e, byte, bit, "audit reader");
      if (!e.only_originals) {
        EXPECT_EQ(e.damaged_frames, upload_damage.frames) << "byte " << byte << " bit " << bit;
        EXPECT_EQ(e.damaged_frames, audit_damage.frames) << "byte " << byte << " bit " << bit;
      }
      EXPECT_EQ(e.damaged_header ? 1 : 0, upload_damage.headers) << "byte " << byte;
      if (e.damaged_header) {
        EXPECT_EQ(flipped, ReadBytes(name)) << "a damaged log is kept";
      }
      ++sweep->cases;
      sweep->delivered += static_cast<int>(upload.size() + audit.size());
      sweep->damaged_frames += upload_damage.frames + audit_damage.frames;
      sweep->damaged_headers += upload_damage.headers;

      if (byte < 100 || index % kDumpStride == 0) {
        const std::string copy =
            copies + "/" + std::to_string(version) + "-" + std::to_string(index) + ".log";
        WriteBytes(copy, flipped);
        sweep->dump_copies.push_back(copy);
        sweep->dump_expected.push_back(e);
      }
    }
  }
}

// The dump of each copy: its lines, from its header line on.
void CheckDumps(const Sweep& sweep) {
  for (size_t first = 0; first < sweep.dump_copies.size(); first += kDumpBatch) {
    std::vector<std::string> args = {OSTREL_TOOL_PATH, "idlog", "dump"};
    const size_t end = std::min(first + kDumpBatch, sweep.dump_copies.size());
    for (size_t n = first; n < end; ++n) args.push_back(sweep.dump_copies[n]);
    ChildProcess dump(args);
    std::vector<std::vector<std::string>> files;
    std::string line;
    while (dump.ReadLine(&line)) {
      if (line.rfind("{\"file\":", 0) == 0) files.emplace_back();
      ASSERT_FALSE(files.empty()) << line;
      files.back().push_back(line);
    }
    bool damage = false, maybe = false;
    for (size_t n = first; n < end; ++n) {
      const Expected& e = sweep.dump_expected[n];
      damage |= e.damaged_header || e.damaged_frames > 0;
      maybe |= e.only_originals;
    }
    const int status = dump.Wait();
    EXPECT_TRUE(status == 0 || status == 1) << status;
    if (damage || !maybe) {
      EXPECT_EQ(damage ? 1 : 0, status);
    }
    ASSERT_EQ(end - first, files.size());
    for (size_t n = first; n < end; ++n) {
      const Expected& e = sweep.dump_expected[n];
      const std::vector<std::string>& lines = files[n - first];
      EXPECT_NE(std::string::npos, lines[0].find(sweep.dump_copies[n])) << lines[0];
      if (e.damaged_header) {
        EXPECT_EQ(1u, lines.size()) << sweep.dump_copies[n];
        EXPECT_NE(std::string::npos, lines[0].find("damaged header")) << lines[0];
        continue;
      }
      int records = 0, errors = 0;
      for (size_t l = 1; l < lines.size(); ++l) {
        if (lines[l].find("\"error\"") != std::string::npos) {
          ++errors;
        } else {
          ++records;
        }
      }
      if (e.only_originals) continue;  // read in the other format
      EXPECT_EQ(e.damaged_frames, errors) << sweep.dump_copies[n];
      EXPECT_EQ(kRecords - e.damaged_frames, records) << sweep.dump_copies[n];
    }
  }
}

TEST(BitFlipTest, EveryBitOfASmallLogFlippedInTurn) {
  const auto start = std::chrono::steady_clock::now();
  TempSite site;
  const std::string copies = site.dir() + "/copies";
  std::filesystem::create_directories(copies);
  const std::string framed = FramedLog(site.dir() + "/framed.log");
  ASSERT_EQ(100u + kRecords * kFrame, framed.size());
  Sweep sweep;
  SweepLog(framed, kIdLogVersionFramed, copies, &sweep);
  SweepLog(PlainLog(), kIdLogVersionPlain, copies, &sweep);
  CheckDumps(sweep);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf(
      "bit-flip sweep: %d cases, %d records delivered, %d damaged frames stepped past, %d damaged "
      "headers, %zu copies dumped, %.1f s\n",
      sweep.cases, sweep.delivered, sweep.damaged_frames, sweep.damaged_headers,
      sweep.dump_copies.size(), seconds);
}

}  // namespace
}  // namespace ostrel::testing
