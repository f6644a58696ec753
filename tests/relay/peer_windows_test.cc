// The messages to the registration window, NET110 and the citizen-ID-entry
// system, as the fake windows receive them over the bus.
#include "relay/peer_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fakes/relay/relay_fakes.h"
#include "platform/local_time.h"
#include "platform/window_bus.h"
#include "testing/temp_site.h"

namespace ostrel {
namespace {

using testing::TempSite;

// Reads four bytes at the given offset as a native-order uint32_t. memcpy avoids any assumption
// about the alignment of the string's buffer.
uint32_t U32At(const std::string& data, size_t offset) {
  uint32_t value;
  std::memcpy(&value, data.data() + offset, 4);
  return value;
}

TEST(PeerWindowsTest, Net110GetsTimeAddressesAndTextCutTo255Bytes) {
  TempSite site;
  // With no NET110 window present the send returns 0. Once MakeNet110Window has run, each send
  // returns 1.
  EXPECT_EQ(SendNet110Message(0, 1, 2, "text"), 0);  // no window yet

  auto net110 = testing::MakeNet110Window();
  ASSERT_TRUE(net110->ok());
  const int64_t before = platform::NowSeconds();
  std::string long_text(300, 'w');
  // A time of 0 is replaced by the current time, which must fall between before and after. A
  // nonzero time such as 1234567 is sent as given.
  EXPECT_EQ(SendNet110Message(0, 0x0500000A, 0x0600000A, long_text.c_str()), 1);
  EXPECT_EQ(SendNet110Message(1234567, 7, 8, "short"), 1);
  const int64_t after = platform::NowSeconds();

  auto messages = net110->messages();
  ASSERT_EQ(messages.size(), 2u);
  const auto& first = messages[0];
  EXPECT_EQ(first.message, platform::kWmCopyData);
  EXPECT_TRUE(first.wants_result);
  EXPECT_EQ(first.wparam, 0u);
  EXPECT_EQ(first.data_kind, 100u);
  // The payload is 268 bytes: a 4-byte time, two 4-byte addresses, then 256 text bytes. A 300-byte
  // text keeps its first 255 bytes plus a zero. "short" gives 5 bytes, a zero and 250 zero bytes,
  // since 12 + 6 + 250 = 268.
  ASSERT_EQ(first.data.size(), 268u);
  EXPECT_GE(U32At(first.data, 0), before);
  EXPECT_LE(U32At(first.data, 0), after);
  EXPECT_EQ(U32At(first.data, 4), 0x0500000Au);
  EXPECT_EQ(U32At(first.data, 8), 0x0600000Au);
  EXPECT_EQ(first.data.substr(12), long_text.substr(0, 255) + '\0');

  const auto& second = messages[1];
  ASSERT_EQ(second.data.size(), 268u);
  EXPECT_EQ(U32At(second.data, 0), 1234567u);
  EXPECT_EQ(second.data.substr(12, 6), std::string("short\0", 6));
  EXPECT_EQ(second.data.substr(18), std::string(250, '\0'));
}

TEST(PeerWindowsTest, CitizenIdEntryGetsTheCardEventAddressAndTime) {
  TempSite site;
  // With no citizen window present, the send returns false.
  EXPECT_FALSE(SendCitizenIdMessage("0000000123", 1, 5, 6));

  auto citizen = testing::MakeCitizenIdWindow();
  ASSERT_TRUE(citizen->ok());
  struct Case {
    const char* card;
    int event;
    int32_t sent_event;
  };
  // The event code sent maps 1 to 1, and both 0 and 2 to 2.
  const Case cases[] = {
      {"0000000123", 1, 1},
      {"0000000123", 0, 2},
      {"0000000123", 2, 2},
      {"1234567890123456789012345", 1, 1},  // 25 characters: the first 19 go
  };
  // Each message is 32 bytes. The card takes 20 bytes, at most 19 characters followed by zero
  // padding; the event code sits at offset 20, the address at 24 and the last argument at 28.
  for (const Case& c : cases) EXPECT_TRUE(SendCitizenIdMessage(c.card, c.event, 0x0500000A, 99));

  auto messages = citizen->messages();
  ASSERT_EQ(messages.size(), std::size(cases));
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& m = messages[i];
    EXPECT_EQ(m.message, platform::kWmCopyData);
    // Here wparam holds the receiving window's own handle id, whereas NET110 messages carry 0.
    EXPECT_EQ(m.wparam, citizen->handle().id());
    EXPECT_EQ(m.data_kind, 2047u);
    ASSERT_EQ(m.data.size(), 32u);
    std::string card = std::string(cases[i].card).substr(0, 19);
    EXPECT_EQ(m.data.substr(0, 20), card + std::string(20 - card.size(), '\0'));
    EXPECT_EQ(static_cast<int32_t>(U32At(m.data, 20)), cases[i].sent_event);
    EXPECT_EQ(U32At(m.data, 24), 0x0500000Au);
    EXPECT_EQ(U32At(m.data, 28), 99u);
  }
}

TEST(PeerWindowsTest, AWindowThatNeverAnswersHoldsTheSenderForTheTimeOutOnly) {
  TempSite site;
  auto citizen = testing::MakeCitizenIdWindow();
  auto registration = testing::MakeRegistrationWindow();
  // Both fake windows delay their answers by 3000 ms. Each send must return after about
  // kPeerTimeoutMs, allowing up to 100 ms early and 1500 ms late, which only holds if that timeout
  // is below the delay.
  citizen->set_answer_delay_ms(3000);
  registration->set_answer_delay_ms(3000);
  for (int i = 0; i < 2; ++i) {
    const int64_t start = platform::MonotonicMilliseconds();
    if (i == 0) {
      EXPECT_TRUE(SendCitizenIdMessage("0000000123", 1, 1, 1));
    } else {
      SendToRegistrationWindow(kLogOffNoticeKind, "123", 3);
    }
    const int64_t waited = platform::MonotonicMilliseconds() - start;
    EXPECT_GE(waited, kPeerTimeoutMs - 100);
    EXPECT_LT(waited, kPeerTimeoutMs + 1500);
  }
  // A window that never answers in time still records the message once.
  EXPECT_EQ(citizen->messages().size(), 1u);
  EXPECT_EQ(registration->messages().size(), 1u);
}

TEST(PeerWindowsTest, RegistrationWindowGetsTheDataAsGiven) {
  TempSite site;
  // With no registration window present, the call returns without error or delay.
  SendToRegistrationWindow(kLogOffNoticeKind, "123", 3);  // nobody there: nothing happens
  auto registration = testing::MakeRegistrationWindow();
  SendToRegistrationWindow(kLogOffNoticeKind, "123", 3);
  auto messages = registration->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, platform::kWmCopyData);
  EXPECT_EQ(messages[0].wparam, registration->handle().id());
  // For kLogOffNoticeKind the kind is 2036, and the 3 bytes pass unpadded. The new-log step's
  // kind-2034 notice, by contrast, is padded to 20 bytes.
  EXPECT_EQ(messages[0].data_kind, 2036u);
  EXPECT_EQ(messages[0].data, "123");
}

}  // namespace
}  // namespace ostrel
