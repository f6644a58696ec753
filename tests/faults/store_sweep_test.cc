// The ID-log store with a failure at each of its operations in turn: a
// failure is reported as one, no acknowledged record is lost, no record is
// marked read that was not delivered, and the next clean run recovers.
#include <fstream>
#include <string>
#include <vector>

#include "fault_sweep.h"
#include "idlog_testing.h"
#include "ostrel/id_log.h"
#include "platform/env.h"
#include "testing/temp_site.h"

namespace ostrel::testing {
namespace {

// The seqs a fresh upload reader delivers, advancing past each.
std::vector<int> Drain() {
  // A fresh reader reads until a negative result. The bound of 50 stops a reader that never runs
  // out.
  std::vector<int> seqs;
  CQelKavenorIDLog log;
  for (int i = 0; i < 50; ++i) {
    const int seq = ReadAndAdvance(&log);
    if (seq < 0) break;
    seqs.push_back(seq);
  }
  return seqs;
}

// Every scanned record must parse, and only its sequence number is kept.
std::vector<int> SeqsOf(const Scan& scan) {
  std::vector<int> seqs;
  for (const ID_LOG_RECORD& record : scan.records) {
    int writer = 0, seq = 0;
    EXPECT_TRUE(ParseRecord(record, &writer, &seq));
    seqs.push_back(seq);
  }
  return seqs;
}

// The file holds whole frames only, and `acknowledged` in order among them.
void ExpectWellFormed(const std::string& path, const std::vector<int>& acknowledged) {
  // No damaged frame and no partial tail mean only whole frames. The acknowledged list need only
  // appear in order, so {0,1,3} passes in a file holding 0,1,2,3.
  const Scan scan = ScanLog(path);
  EXPECT_EQ(0, scan.damaged) << path;
  EXPECT_EQ(0u, scan.tail) << path;
  const std::vector<int> seqs = SeqsOf(scan);
  size_t at = 0;
  for (int seq : seqs) {
    if (at < acknowledged.size() && seq == acknowledged[at]) ++at;
  }
  EXPECT_EQ(acknowledged.size(), at) << "an acknowledged record is missing from " << path;
}

// Each call uses a new log object, as a separate run would. A result of 1 means the record is
// acknowledged.
int AppendOne(const std::string& name, int seq) {
  CQelKavenorIDLog log;
  const ID_LOG_RECORD record = MakeRecord(0, seq);
  return log.WriteNewLogEx(name.c_str(), &record, sizeof record);
}

TEST(StoreSweepTest, AppendReportsFailureAndLosesNoAcknowledgedRecord) {
  for (const FaultCase& fault : kFaultCases) {
    // Runs with no prior record and with three, so both creation and append are swept.
    for (int before : {0, 3}) {  // a new file, and one with records
      const int ran = SweepFaults(fault, [&](int k) {
        TempSite site;
        const std::string name = DailyName(0);
        std::vector<int> acknowledged;
        for (int seq = 0; seq < before; ++seq) {
          ASSERT_EQ(1, AppendOne(name, seq));
          acknowledged.push_back(seq);
        }
        Arm(fault, k);
        // Continues the numbering, so this is record `before`.
        const int result = AppendOne(name, before);
        Disarm(fault);
        if (fault.error == EINTR) {
          EXPECT_EQ(1, result);
        }
        // A failure-reported append may still have written its record. It is not counted as
        // acknowledged, but ExpectWellFormed tolerates it.
        if (result == 1) acknowledged.push_back(before);

        // The next clean run appends and reads.
        ASSERT_EQ(1, AppendOne(name, before + 1));
        acknowledged.push_back(before + 1);
        ExpectWellFormed(name, acknowledged);
        const std::vector<int> delivered = Drain();
        // Drain must deliver exactly the records the file holds, in order, including one a failed
        // append may have left.
        EXPECT_EQ(SeqsOf(ScanLog(name)), delivered);
      });
      // Stores the number of k values run as a property in the test's report.
      RecordProperty(std::string("append k, ") + fault.name + (before ? ", records" : ", new"),
                     ran);
    }
  }
}

// The fault may land in the read or in the advance, since both run while armed.
TEST(StoreSweepTest, ReadAndAdvanceMarksReadOnlyWhatItDelivered) {
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      const std::string name = DailyName(0);
      for (int seq = 0; seq < 3; ++seq) ASSERT_EQ(1, AppendOne(name, seq));
      ID_LOG_RECORD record;
      int read = 0, advanced = 0, seq = -1;
      {
        CQelKavenorIDLog log;
        Arm(fault, k);
        read = log.ReadNewGameLog(&record, sizeof record, kPlainDailyLog, nullptr, 0);
        // The pointer is advanced only after a whole record was delivered.
        if (read == 1) {
          int writer = 0;
          EXPECT_TRUE(ParseRecord(record, &writer, &seq)) << "a delivered record is whole";
          advanced = log.RefreshLogPointer(sizeof record);
        }
        Disarm(fault);
      }
      // When every interruption is retried, both the read and the advance complete.
      if (fault.error == EINTR) {
        EXPECT_EQ(1, advanced);
      }
      if (read == 1) {
        EXPECT_EQ(0, seq);
      }
      // Advanced past the one record delivered, or not at all.
      const std::vector<int> rest = Drain();
      // For example, an advance that succeeded leaves 1 and 2 to deliver.
      EXPECT_EQ(advanced == 1 ? std::vector<int>({1, 2}) : std::vector<int>({0, 1, 2}), rest);
      ASSERT_EQ(1, AppendOne(name, 3));
      // A new record is delivered alone, so the pointer kept after the fault is sound.
      EXPECT_EQ(std::vector<int>({3}), Drain());
      ExpectWellFormed(name, {0, 1, 2, 3});
    });
    RecordProperty(std::string("read k, ") + fault.name, ran);
  }
}

TEST(StoreSweepTest, PerServerCopiesStayWholeAndRecover) {
  // These must match the two servers written to sncfg.ini below.
  const std::pair<const char*, int> servers[] = {{"127.0.0.1", 6001}, {"127.0.0.2", 6002}};
  for (const FaultCase& fault : kFaultCases) {
    const int ran = SweepFaults(fault, [&](int k) {
      TempSite site;
      // Lists two log servers, and each one's daily copy is checked below.
      std::ofstream(site.host_dir() + "/sncfg.ini", std::ios::binary)
          << "[LOGSERVER_CONF]\r\nCOUNT=2\r\n[LOGSERVER_0]\r\nip=127.0.0.1\r\nport=6001\r\n"
             "[LOGSERVER_1]\r\nip=127.0.0.2\r\nport=6002\r\n";
      CQelKavenorIDLog log;
      const ID_LOG_RECORD first = MakeRecord(0, 0), second = MakeRecord(0, 1),
                          third = MakeRecord(0, 2);
      ASSERT_EQ(1, log.WriteNewLog(&first, sizeof first));
      Arm(fault, k);
      log.WriteNewLog(&second, sizeof second);  // 1 whatever befalls a copy
      Disarm(fault);
      ASSERT_EQ(1, log.WriteNewLog(&third, sizeof third));
      for (const auto& [ip, port] : servers) {
        char name[512];
        std::string server_ip = ip;
        ASSERT_EQ(1, CQelKavenorIDLog::GetLogFileName(name, sizeof name, 0, kServerDailyLog,
                                                      server_ip.data(), port));
        // Each copy must be whole and hold records 0 and 2. Record 1 may be missing after a real
        // failure.
        ExpectWellFormed(name, {0, 2});
        if (fault.error == EINTR) {
          // With EINTR nothing fails, so each copy holds all three.
          EXPECT_EQ(std::vector<int>({0, 1, 2}), SeqsOf(ScanLog(name)));
        }
        // Its reader gets every whole record in order.
        CQelKavenorIDLog reader;
        std::vector<int> delivered;
        ID_LOG_RECORD out;
        // At most ten reads, and the loop stops at the first read that does not return 1.
        for (int i = 0; i < 10 && reader.ReadNewGameLog(&out, sizeof out, kServerDailyLog,
                                                        server_ip.data(), port) == 1;
             ++i) {
          int writer = 0, seq = 0;
          EXPECT_TRUE(ParseRecord(out, &writer, &seq));
          delivered.push_back(seq);
          ASSERT_EQ(1, reader.RefreshLogPointer(sizeof out));
        }
        // The reader must get exactly what the copy holds, in order.
        EXPECT_EQ(SeqsOf(ScanLog(name)), delivered);
      }
    });
    RecordProperty(std::string("per-server k, ") + fault.name, ran);
  }
}

}  // namespace
}  // namespace ostrel::testing
