// QelHandShake against centre-sim, with a fake "DummyPolice" window on the
// window bus.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/library_state.h"
#include "fakes/fake_window.h"
#include "ostrel/ostrel.h"
#include "platform/socket.h"
#include "testing/centre_sim.h"
#include "upload_site.h"

namespace ostrel {
namespace {

using testing::CentreSim;
using testing::CountLog;
using testing::FakeWindow;
using testing::UploadSite;

// Binding port 0 lets the system pick a free port. Closing the socket right away leaves a port
// with nothing listening.
uint16_t ClosedPort() {
  platform::SocketHandle s = platform::ListenTcp(platform::kLoopbackAddress, 0, 1);
  uint16_t port = platform::LocalPort(s);
  platform::CloseSocket(s);
  return port;
}

int Shake(uint16_t port) { return QelHandShake("127.0.0.1", port); }

class HandShakeTest : public ::testing::Test {
 protected:
  UploadSite site_;
  // Each test gets its own port to fail against.
  const uint16_t closed_ = ClosedPort();
};

TEST_F(HandShakeTest, EverySecondFailureNoticesDummyPolice) {
  FakeWindow police("", "DummyPolice");
  ASSERT_TRUE(police.ok());
  // Failures 1 and 3 send nothing to the window, and failures 2 and 4 send one notice each.
  EXPECT_EQ(Shake(closed_), 0);
  EXPECT_TRUE(police.messages().empty());
  EXPECT_EQ(Shake(closed_), 0);
  ASSERT_EQ(police.messages().size(), 1u);
  EXPECT_EQ(Shake(closed_), 0);
  EXPECT_EQ(Shake(closed_), 0);
  ASSERT_EQ(police.messages().size(), 2u);

  const auto messages = police.messages();
  const platform::WindowMessage& notice = messages[0];
  EXPECT_EQ(notice.message, 0x4Au);  // WM_COPYDATA
  // The notice is sent as a message that waits for the window's answer, and wparam carries the
  // window's own handle id.
  EXPECT_TRUE(notice.wants_result);
  EXPECT_EQ(notice.wparam, police.handle().id());
  EXPECT_EQ(notice.data_kind, 1234u);
  // 系统提示：实名程序与中心联系失败！ in GB2312, then zeros to 1024 bytes.
  const std::string text =
      "\xcf\xb5\xcd\xb3\xcc\xe1\xca\xbe\xa3\xba\xca\xb5\xc3\xfb\xb3\xcc\xd0\xf2\xd3\xeb\xd6\xd0"
      "\xd0\xc4\xc1\xaa\xcf\xb5\xca\xa7\xb0\xdc\xa3\xa1";
  ASSERT_EQ(text.size(), 34u);
  // The text is padded with zeros to exactly 1024 bytes, 34 of text and 990 of zeros.
  EXPECT_EQ(notice.data, text + std::string(1024 - 34, '\0'));
}

TEST_F(HandShakeTest, ASuccessDoesNotStartTheCountAgain) {
  FakeWindow police("", "DummyPolice");
  CentreSim sim;
  EXPECT_EQ(Shake(closed_), 0);
  // A success in between leaves the failure count as it was, so the next failure is the second and
  // sends a notice.
  EXPECT_EQ(Shake(sim.port()), 1);
  EXPECT_TRUE(police.messages().empty());
  EXPECT_EQ(Shake(closed_), 0);
  EXPECT_EQ(police.messages().size(), 1u);
}

TEST_F(HandShakeTest, TheCountStartsAgainEvenWhenNoWindowIsThere) {
  EXPECT_EQ(Shake(closed_), 0);
  // The notice is due here, and the count starts again even though no window is there.
  EXPECT_EQ(Shake(closed_), 0);  // the notice is due, but nobody listens
  FakeWindow police("", "DummyPolice");
  EXPECT_EQ(Shake(closed_), 0);
  // The third failure is the first of the new count, so it sends nothing.
  EXPECT_TRUE(police.messages().empty());
  EXPECT_EQ(Shake(closed_), 0);
  EXPECT_EQ(police.messages().size(), 1u);
}

TEST_F(HandShakeTest, AHungWindowDelaysTheCallByAtMostASecond) {
  FakeWindow police("", "DummyPolice");
  // The window answers 2500 ms after each message arrives.
  police.set_answer_delay_ms(2500);
  EXPECT_EQ(Shake(closed_), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Shake(closed_), 0);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  // The call waits about a second for the answer and no longer, well short of the 2500 ms delay.
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 3000);
  // The message still reaches the window within a second of the call returning.
  EXPECT_EQ(police.WaitForMessages(1, 1000), 1u);
}

TEST_F(HandShakeTest, TheCloseMarkerEndsEveryExchange) {
  struct Case {
    const char* answer;
    int result;
  } cases[] = {{"handshake=ok", 1}, {"handshake=error", 0}, {"handshake=text:OK", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    CentreSim sim({"--answer", c.answer});
    EXPECT_EQ(Shake(sim.port()), c.result);
    ASSERT_TRUE(sim.WaitFor("] closed", 1));
    const auto log = sim.Lines();
    // Each exchange sends exactly one handshake request carrying the bar id, then one close
    // marker, and never an upload end.
    EXPECT_EQ(CountLog(log, std::string("handshake head=58 1e 04 58 length=10 bar-id=\"") +
                                testing::kBarId + "\""),
              1);
    EXPECT_EQ(CountLog(log, "handshake-close head=00 58 04 00 length=0"), 1);
    EXPECT_EQ(CountLog(log, "upend"), 0);
  }
}

TEST_F(HandShakeTest, WithoutABarIdOnlyTheCloseMarkerIsSent) {
  // Without ipportconfig.ini there is no bar id. The handshake then fails and sends only the close
  // marker.
  std::filesystem::remove(site_.temp().host_dir() + "/ipportconfig.ini");
  CentreSim sim;
  EXPECT_EQ(Shake(sim.port()), 0);
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  const auto log = sim.Lines();
  EXPECT_EQ(CountLog(log, "handshake head="), 0);
  EXPECT_EQ(CountLog(log, "handshake-close"), 1);
}

TEST_F(HandShakeTest, FailuresAlsoCountTowardsTheStatusLog) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Shake(closed_), 0);
  EXPECT_TRUE(site_.StatusLog().empty());
  char host[] = "127.0.0.1";
  // Handshake and upload failures share one count. The fifth failure of either kind writes "2" to
  // the status log.
  EXPECT_EQ(QelUp(host, closed_), 0);  // the fifth failure of either kind
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"2"}));
  CentreSim sim;
  EXPECT_EQ(Shake(sim.port()), 1);
  // The success that follows appends "1".
  EXPECT_EQ(site_.StatusLog(), (std::vector<std::string>{"2", "1"}));
}

TEST_F(HandShakeTest, AnInertLibraryRefusesAtOnce) {
  CentreSim sim;
  SetLibraryRefused(true);
  // While refused, both calls return 0 without connecting. The one connection logged is the
  // handshake after SetLibraryRefused(false).
  EXPECT_EQ(Shake(sim.port()), 0);
  char host[] = "127.0.0.1";
  EXPECT_EQ(QelUp(host, sim.port()), 0);
  SetLibraryRefused(false);
  EXPECT_EQ(Shake(sim.port()), 1);
  ASSERT_TRUE(sim.WaitFor("] closed", 1));
  EXPECT_EQ(CountLog(sim.Lines(), "connection from"), 1);
}

}  // namespace
}  // namespace ostrel
