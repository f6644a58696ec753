// The registration-client host's link commands, run as the operator runs
// them: qelkavenor loading libostrel.so, against centre-sim.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "centre/ipport_config.h"
#include "platform/env.h"
#include "testing/centre_sim.h"
#include "testing/child_process.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::ChildProcess;
using testing::CountLog;
using testing::ReceivedLines;
using testing::UploadSite;

struct Output {
  int status = -1;
  std::string text;
};

// Appending " 2>&1" makes the shell send standard error into the pipe too, so messages on either
// stream land in text; status stays -1 when popen fails or the command did not exit normally, e.g.
// it was killed by a signal.
Output RunCommand(const std::string& command) {
  Output out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  // Reads until fread returns 0, so text holds everything the command printed before pclose waits
  // for it.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.text.append(buffer, n);
  const int status = pclose(p);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

Output Qelkavenor(const std::string& args) {
  // The arguments pass through the shell unquoted, so each word of args becomes its own argument.
  return RunCommand(std::string(QELKAVENOR_PATH) + " " + args);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string rather than an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each test gets a fresh UploadSite through site_, so logs and configuration do not carry over
// between tests.
class QelkavenorTest : public ::testing::Test {
 protected:
  // ASSERT_EQ in a helper returns only from PointAt, not from the test that called it.
  void PointAt(uint16_t port) {
    CIpPortConfig config;
    config.mutable_record()->centre_port = port;
    ASSERT_EQ(config.SetCenterHost("127.0.0.1"), 1);
  }

  UploadSite site_;
};

TEST_F(QelkavenorTest, UploadAndCountsReportWhatHappened) {
  CentreSim sim;
  PointAt(sim.port());
  UploadSite::AppendRecords(1, 3);
  Output counts = Qelkavenor("counts");
  EXPECT_EQ(counts.status, 0);
  // Before any upload, all 3 records are counted and none are marked uploaded.
  EXPECT_NE(counts.text.find("today      records 3  uploaded 0"), std::string::npos) << counts.text;
  EXPECT_NE(counts.text.find("yesterday  no log"), std::string::npos) << counts.text;

  Output up = Qelkavenor("upload --progress");
  EXPECT_EQ(up.status, 0) << up.text;
  EXPECT_NE(up.text.find("uploading 3 unread records to 127.0.0.1:" + std::to_string(sim.port())),
            std::string::npos)
      << up.text;
  EXPECT_NE(up.text.find("QelUp returned 1"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("confirmed this run: 3"), std::string::npos) << up.text;
  // Waiting for the centre-sim to log the closed connection makes sure every line it received has
  // been logged before the lines are counted.
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 3u);
  EXPECT_NE(Qelkavenor("counts").text.find("today      records 3  uploaded 3"), std::string::npos);
}

TEST_F(QelkavenorTest, AFailedUploadSaysSoInItsStatus) {
  // The centre-sim confirms the first record and answers the second with an error, so 1 of 3 is
  // confirmed, 2 stay unread, and the exit status is 1.
  CentreSim sim({"--answer", "uplog=ok,error"});
  PointAt(sim.port());
  UploadSite::AppendRecords(1, 3);
  Output up = Qelkavenor("upload");
  EXPECT_EQ(up.status, 1);
  EXPECT_NE(up.text.find("QelUp returned 0"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("confirmed this run: 1"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("unread now: 2 of 3"), std::string::npos) << up.text;
}

TEST_F(QelkavenorTest, UploadTellsConfirmedApartFromSetAside) {
  CentreSim sim;
  PointAt(sim.port());
  // 20 good records plus one with a zeroed card number make 21; with record 8 damaged below, 19
  // reach the centre.
  UploadSite::AppendRecords(1, 20);
  ID_LOG_RECORD blank = UploadSite::MakeRecord(21);
  std::memset(blank.card_number, 0, sizeof blank.card_number);
  UploadSite::AppendRecord(blank);
  const std::string log_file = UploadSite::DailyLog();
  std::string bytes = ReadBytes(log_file);
  // 100 + 7 * 377 + 30 = 2769.
  bytes[100 + 7 * 377 + 30] ^= 0x10;  // record 8
  WriteBytes(log_file, bytes);

  Output up = Qelkavenor("upload");
  EXPECT_EQ(up.status, 0) << up.text;
  EXPECT_NE(up.text.find("confirmed this run: 19 "), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("set aside, not sent: 1 damaged frame (copied beside the log, see the "
                         "trace), 1 record without a card number"),
            std::string::npos)
      << up.text;
  // Both set-aside records count as read, so nothing is left unread even though only 19 were sent.
  EXPECT_NE(up.text.find("unread now: 0 of 21"), std::string::npos) << up.text;
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  EXPECT_EQ(ReceivedLines(sim.Lines()).size(), 19u);
}

TEST_F(QelkavenorTest, ALogWithADamagedVersionIsNeitherUploadedNorAppendedTo) {
  CentreSim sim;
  PointAt(sim.port());
  UploadSite::AppendRecords(1, 3);
  const std::string log_file = UploadSite::DailyLog();
  std::string bytes = ReadBytes(log_file);
  // Checks that byte 24 still holds the version 21 before changing it, so the test cannot pass by
  // damaging some other byte.
  ASSERT_EQ(bytes[24], 21);
  bytes[24] ^= 0x02;  // format version 21 becomes 23
  WriteBytes(log_file, bytes);

  Output up = Qelkavenor("upload");
  EXPECT_EQ(up.status, 1) << up.text;
  EXPECT_NE(up.text.find("QelUp returned 0"), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("confirmed this run: 0 "), std::string::npos) << up.text;
  EXPECT_NE(up.text.find("not read: 1 log with a damaged header"), std::string::npos) << up.text;
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  EXPECT_TRUE(ReceivedLines(sim.Lines()).empty());
  // The upload pointer has not moved from 100, the value it has when no record has been read.
  EXPECT_EQ(UploadSite::UploadPointer(), 100u);

  // The host's own append refuses the file rather than writing into it.
  Output logon = Qelkavenor("logon 12345 192.168.0.9");
  EXPECT_EQ(logon.status, 1) << logon.text;
  // The log is byte for byte what was written above, so the refused append changed nothing.
  EXPECT_EQ(ReadBytes(log_file), bytes);
  EXPECT_NE(ReadBytes(site_.temp().root() + "/qelidlog.txt").find("format version 23"),
            std::string::npos);

  Output dump = RunCommand(std::string(OSTREL_TOOL_PATH) + " idlog dump " + log_file);
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.text.find("\"version\":23,\"upload_pointer\":100,\"audit_pointer\":100,"
                           "\"error\":\"damaged header: unknown format version\"}"),
            std::string::npos)
      << dump.text;
  // The dump shows only the header fields and the error; no frame is listed.
  EXPECT_EQ(dump.text.find("\"offset\""), std::string::npos) << "no frame is shown as a record";
}

TEST_F(QelkavenorTest, HandshakeVerifyAndPortCheck) {
  // With check=ok the centre-sim accepts the verify request, so verify reports the answered-OK
  // result.
  CentreSim sim({"--answer", "check=ok"});
  PointAt(sim.port());
  const std::string port = std::to_string(sim.port());
  EXPECT_EQ(Qelkavenor("handshake").status, 0);
  Output verify = Qelkavenor("verify 3201020001");
  EXPECT_EQ(verify.status, 0);
  EXPECT_NE(verify.text.find(": 2 (answered OK)"), std::string::npos) << verify.text;
  Output open = Qelkavenor("portcheck 127.0.0.1 " + port);
  EXPECT_EQ(open.status, 0);
  EXPECT_NE(open.text.find("通讯正常"), std::string::npos) << open.text;
  // Handshake, verify and portcheck each open one connection, so three closed connections are
  // awaited.
  ASSERT_TRUE(sim.WaitFor("] closed", 3));
  const auto log = sim.Lines();
  EXPECT_EQ(CountLog(log, "handshake-close"), 1);
  EXPECT_EQ(CountLog(log, "check head=58 1e 02 58 length=10 text=\"3201020001\""), 1);
  // After Kill nothing listens on the port, so portcheck and handshake both fail with status 1.
  sim.Kill();
  Output closed = Qelkavenor("portcheck 127.0.0.1 " + port);
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.text.find("连接失败"), std::string::npos) << closed.text;
  EXPECT_EQ(Qelkavenor("handshake").status, 1);
}

// The operator ends the host while an upload waits for a centre that never
// answers: it ends at once, not after the 15 s the reply may take, whether
// the upload was its one command or one typed at its prompt.
TEST_F(QelkavenorTest, SigtermEndsAHostWaitingForTheCentre) {
  UploadSite::AppendRecords(1, 1);
  // Expected exit status per case: 1 when upload was the only command, 0 when it was typed at the
  // prompt.
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    int status;
  } cases[] = {
      {"command", {QELKAVENOR_PATH, "upload"}, "", 1},
      {"prompt", {QELKAVENOR_PATH}, "upload\n", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new centre-sim for each case, so the stalled exchange of one case cannot affect the next.
    CentreSim sim({"--answer", "uplog=stall"});
    PointAt(sim.port());
    ChildProcess host(k.argv);
    if (!k.input.empty()) host.Write(k.input);
    // Sending SIGTERM only after the centre-sim has logged its stall means the host is really
    // waiting for the reply.
    ASSERT_NE(sim.WaitForLine("-> stall"), "");
    const auto start = std::chrono::steady_clock::now();
    host.Signal(SIGTERM);
    EXPECT_EQ(host.Wait(3000), k.status);
    // 2 s is far below the 15 s the reply may take, so only an early end passes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The single record was never confirmed, so it stays unread in both cases, and the second case
    // has it to upload.
    EXPECT_EQ(UploadSite::ReadCount(), 0);
  }
}

// Without a centre host there is nobody to ask: each command that talks to
// the configured centre says what is missing instead of "with :5000: failed".
TEST_F(QelkavenorTest, NoCentreHostIsNamedAsTheReason) {
  UploadSite::AppendRecords(1, 2);
  // First with no address configuration written, then with one whose content is not a valid
  // record.
  for (const bool damaged : {false, true}) {
    if (damaged) {
      ASSERT_TRUE(platform::WriteFileAtomic(CIpPortConfig::FilePath(), "damaged").ok());
    }
    for (const char* command : {"handshake", "upload", "verify 3201020001"}) {
      SCOPED_TRACE(command);
      const Output out = Qelkavenor(command);
      EXPECT_EQ(out.status, 1);
      // The expected prefix uses the command's first word: "verify 3201020001" becomes "verify",
      // while "handshake" has no space, so substr(0, npos) keeps it whole.
      EXPECT_NE(out.text.find(std::string("qelkavenor ") +
                              std::string(command).substr(0, std::string(command).find(' ')) +
                              ": no centre host in the address configuration " +
                              CIpPortConfig::FilePath()),
                std::string::npos)
          << out.text;
      EXPECT_EQ(out.text.find(":5000"), std::string::npos) << out.text;
    }
  }
  // Neither pass uploaded anything: both records are still counted as not uploaded.
  EXPECT_NE(Qelkavenor("counts").text.find("today      records 2  uploaded 0"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
