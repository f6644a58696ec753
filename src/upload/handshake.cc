#include "upload/handshake.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "centre/centre_client.h"
#include "platform/window_bus.h"
#include "text/upload_texts.h"
#include "upload/opening_handshake.h"

namespace ostrel {
namespace {

// Failed handshakes since the last notice; shared by every thread.
std::atomic<int> notice_failures{0};

// Counts one failure; true on the second, which starts the count again.
bool CountFailure() {
  int old = notice_failures.load();
  while (!notice_failures.compare_exchange_weak(old, old + 1 >= 2 ? 0 : old + 1)) {
  }
  return old + 1 >= 2;
}

void NotifyDummyPolice() {
  const platform::WindowHandle window =
      platform::FindBusWindow(std::nullopt, text::kDummyPoliceTitle);
  if (!window.valid()) return;
  char notice[kNoticeSize] = {};
  std::memcpy(notice, text::kCentreLinkFailedNotice, sizeof text::kCentreLinkFailedNotice - 1);
  int64_t ignored = 0;
  platform::SendWindowMessageTimeout(
      window, {platform::kWmCopyData, window.id(), 0, kNoticeDataKind, {notice, sizeof notice}},
      kNoticeTimeoutMs, &ignored);
}

}  // namespace

int HandShake(const char* host, int port, const CentreTimeouts& timeouts) {
  CCenterClient client(timeouts);
  const int result = OpeningHandshake(&client, host, port);
  if (result == 0 && CountFailure()) NotifyDummyPolice();
  // Sent in every case; on a connection that never opened it simply fails.
  client.RqHandShakeEnd();
  client.Close();
  return result;
}

}  // namespace ostrel
